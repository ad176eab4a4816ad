/* A minimal host built against the installed boundary header: it loads the module named on its
 * command line (or the one its build was configured with), asks for the descriptor and draws one
 * frame of silence, which must mark the buffer. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <lumora/plugin.h>

enum { Width = 64, Height = 48, Pitch = Width + 2 };

int main(int argc, char** argv) {
#ifdef LUMORA_MODULE
    const char* path = argc > 1 ? argv[1] : LUMORA_MODULE;
#else
    if (argc < 2) {
        fprintf(stderr, "usage: module_probe MODULE\n");
        return 2;
    }
    const char* path = argv[1];
#endif
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        fprintf(stderr, "module_probe: %s\n", dlerror());
        return 1;
    }
    LumoraQueryModuleFn query = (LumoraQueryModuleFn)dlsym(handle, LUMORA_QUERY_MODULE_SYMBOL);
    const PluginDescriptor* descriptor = query != NULL ? query() : NULL;
    if (descriptor == NULL || descriptor->ResetShow == NULL || descriptor->DrawFrame == NULL) {
        fprintf(stderr, "module_probe: %s answers no usable descriptor\n", path);
        return 1;
    }
    static LumoraPixel pixels[Height * Pitch];
    static HostSampleRecord record;
    memset(record.Samples, 128, sizeof record.Samples);
    descriptor->ResetShow();
    const int drew = descriptor->DrawFrame(pixels, Width, Height, Pitch, &record);
    size_t marked = 0;
    for (size_t i = 0; i < sizeof pixels / sizeof pixels[0]; ++i) {
        marked += pixels[i] != 0;
    }
    if (!drew || marked == 0) {
        fprintf(stderr, "module_probe: DrawFrame drew nothing\n");
        return 1;
    }
    printf("%s: %s, %zu pixels marked\n", path, descriptor->DisplayName, marked);
    dlclose(handle);
    return 0;
}
