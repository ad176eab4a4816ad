// eslint's rules for the page's JavaScript (the page, <lumora-scope>, their tests and this
// file); prettier (.prettierrc.json) owns the layout. Functions and methods are named in
// camelCase: a capital first letter is for classes and constants.
import js from '@eslint/js';
import globals from 'globals';

const camelCase = '^[a-z$_]';

export default [
    { ignores: ['node_modules/'] },
    js.configs.recommended,
    {
        files: ['src/**/*.js', 'scope/**/*.js'],
        languageOptions: { globals: globals.browser },
    },
    {
        files: ['sw.js'],
        languageOptions: { globals: globals.serviceworker },
    },
    {
        files: ['tests/**/*.mjs', 'tools/**/*.mjs', 'eslint.config.js'],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
    {
        rules: {
            eqeqeq: 'error',
            'no-var': 'error',
            'prefer-const': 'error',
            'no-restricted-syntax': [
                'error',
                {
                    selector: `FunctionDeclaration[id.name!=/${camelCase}/]`,
                    message: 'Name functions in camelCase.',
                },
                {
                    selector: `MethodDefinition[key.name!=/${camelCase}/]`,
                    message: 'Name methods in camelCase.',
                },
                {
                    selector: `VariableDeclarator[id.name!=/${camelCase}/] > :matches(ArrowFunctionExpression, FunctionExpression)`,
                    message: 'Name functions in camelCase.',
                },
            ],
        },
    },
];
