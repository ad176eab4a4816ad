// The GStreamer element `lumora` (klass Visualization): interleaved S16 or F32 audio in, the
// module's frames out as BGRx (xRGB on a big-endian machine).
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_LUMORA (gst_lumora_get_type())
G_DECLARE_FINAL_TYPE(GstLumora, gst_lumora, GST, LUMORA, GstElement)

GST_ELEMENT_REGISTER_DECLARE(lumora);

G_END_DECLS
