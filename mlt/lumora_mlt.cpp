// libmltlumora.so: the MLT module that registers the filter `lumora` and its metadata, which MLT
// reads from its data folder (MLT_DATA/lumora/filter_lumora.yml, written from the filter's
// tables at build time).
#include <framework/mlt.h>

#include <string>

#include "filter_lumora.h"

namespace {

void* Init(mlt_profile profile, mlt_service_type /*type*/, const char* /*id*/, void* /*arg*/) {
    return lumora::mlt::NewFilter(profile);
}

mlt_properties Metadata(mlt_service_type /*type*/, const char* /*id*/, void* data) {
    const char* folder = mlt_environment("MLT_DATA");
    if (folder == nullptr) {
        return nullptr;
    }
    const std::string file = std::string(folder) + "/lumora/" + static_cast<const char*>(data);
    return mlt_properties_parse_yaml(file.c_str());
}

} // namespace

// MLT's repository calls this, the module's one export, when it loads the module.
extern "C" __attribute__((visibility("default"))) MLT_REPOSITORY {
    MLT_REGISTER(mlt_service_filter_type, "lumora", Init);
    MLT_REGISTER_METADATA(mlt_service_filter_type, "lumora", Metadata,
                          const_cast<char*>("filter_lumora.yml"));
}
