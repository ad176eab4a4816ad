/*
 * Reduces a whole clip to one shared palette with a libavfilter graph. Add feeds each frame in at
 * the source, and Finish marks the end, then pulls the paletted frames out and passes them to the
 * encoder. Nothing can come out earlier, because the palette depends on every frame, so memory
 * grows with the length of the clip. Finish leaves the encoder unflushed for its caller.
 */
#include "encoder/gif_palette.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <string>

#include "av/av_error.h"
#include "base/host_error.h"

namespace lumora::host {

namespace {

constexpr const char* Doing = "cannot make the GIF's palette";
// One copy of the frames builds the palette and the other waits to be mapped onto it. The diff
// mode weighs the pixels that change between frames, which favours moving parts over a still
// background. Without dithering, flat areas stay flat.
constexpr const char* Graph = "[in]split[a][b];[a]palettegen=stats_mode=diff[p];"
                              "[b][p]paletteuse=dither=none[out]";

struct InOutFreer {
    void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};

} // namespace

GifPalette::GifPalette(int32_t width, int32_t height, AVRational time_base)
    : graph_(CheckAlloc(avfilter_graph_alloc(), Doing)), width_(width), height_(height) {
    // A constructor that throws never gets its destructor run, so the graph is freed here by hand.
    // The graph owns both filter contexts, and freeing it releases them too.
    try {
        // The plug-in's words are bgr0 in memory.
        const std::string args = "video_size=" + std::to_string(width) + "x" +
                                 std::to_string(height) +
                                 ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGR0) +
                                 ":time_base=" + std::to_string(time_base.num) + "/" +
                                 std::to_string(time_base.den) + ":pixel_aspect=1/1";
        CheckAv(avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                             args.c_str(), nullptr, graph_),
                Doing);
        CheckAv(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out",
                                             nullptr, nullptr, graph_),
                Doing);
        // The sink accepts nothing but paletted frames, so the graph must end in the format the
        // GIF encoder takes.
        const AVPixelFormat paletted[] = {AV_PIX_FMT_PAL8, AV_PIX_FMT_NONE};
        CheckAv(av_opt_set_int_list(sink_, "pix_fmts", paletted, AV_PIX_FMT_NONE,
                                    AV_OPT_SEARCH_CHILDREN),
                Doing);
        std::unique_ptr<AVFilterInOut, InOutFreer> outputs(
            CheckAlloc(avfilter_inout_alloc(), Doing));
        std::unique_ptr<AVFilterInOut, InOutFreer> inputs(
            CheckAlloc(avfilter_inout_alloc(), Doing));
        // The names are seen from the graph text: our source is an open output that feeds its
        // [in], and our sink an open input fed by its [out]. They are duplicated because freeing
        // the list frees them.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        // The parser takes over both lists and hands back what it did not link. The owners
        // therefore let go before the call and take the remainder back before the result is
        // checked, so a failure neither leaks nor frees twice.
        AVFilterInOut* open_inputs = inputs.release();
        AVFilterInOut* open_outputs = outputs.release();
        const int parsed =
            avfilter_graph_parse_ptr(graph_, Graph, &open_inputs, &open_outputs, nullptr);
        inputs.reset(open_inputs);
        outputs.reset(open_outputs);
        CheckAv(parsed, Doing);
        CheckAv(avfilter_graph_config(graph_, nullptr), Doing);
    } catch (...) {
        avfilter_graph_free(&graph_);
        throw;
    }
}

GifPalette::~GifPalette() {
    avfilter_graph_free(&graph_);
}

void GifPalette::Add(int64_t index, const PictureView& picture) {
    AvFrame frame = NewAvFrame();
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = width_;
    frame->height = height_;
    CheckAv(av_frame_get_buffer(frame.get(), 0), Doing);
    for (int32_t y = 0; y < height_; ++y) {
        // Enlarges by repeating pixels: at scale 2, output columns 0 and 1 both read source column
        // 0, and rows work alike. Output rows are found through linesize, as they may be padded.
        const LumoraPixel* row = picture.Row(y / picture.scale);
        auto* out = reinterpret_cast<LumoraPixel*>(frame->data[0] + y * frame->linesize[0]);
        for (int32_t x = 0; x < width_; ++x) {
            out[x] = row[x / picture.scale];
        }
    }
    frame->pts = index;
    // The graph takes over the frame's reference, which is why each call makes a new frame.
    CheckAv(av_buffersrc_add_frame(source_, frame.get()), Doing);
}

void GifPalette::Finish(EncodedStream& out) {
    // The null frame ends the input, which lets the palette be computed and the waiting frames
    // flow.
    CheckAv(av_buffersrc_add_frame(source_, nullptr), Doing);
    const AVRational from = av_buffersink_get_time_base(sink_);
    AvFrame frame = NewAvFrame();
    for (;;) {
        const int got = av_buffersink_get_frame(sink_, frame.get());
        if (got == AVERROR_EOF) {
            return;
        }
        CheckAv(got, Doing);
        // The graph may count time in other units than the encoder, so each timestamp is converted
        // before encoding.
        frame->pts = av_rescale_q(frame->pts, from, out.Encoder().time_base);
        out.Encode(frame.get());
        av_frame_unref(frame.get());
    }
}

} // namespace lumora::host
