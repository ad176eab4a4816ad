// lumora-obs: the OBS module. Loading it registers the Lumora source; its texts come from
// data/locale/en-US.ini (and any other locale file beside it).
#include <obs-module.h>

#include "lumora_source.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("lumora-obs", "en-US")

MODULE_EXPORT const char* obs_module_description(void) {
    return "Lumora: a source that draws the sound of another source";
}

bool obs_module_load(void) {
    const obs_source_info info = lumora::obs::SourceInfo();
    obs_register_source(&info);
    return true;
}
