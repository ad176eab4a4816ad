/* Loads like a module but exports no QueryModule. */
int SomethingElse(void) {
    return 1;
}
