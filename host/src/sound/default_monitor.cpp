/*
 * Asks the PulseAudio server for its default devices and their details over a short-lived
 * connection of its own. Each entry function builds one ServerQuestions, whose constructor
 * connects; its methods then send a request and turn the main loop until a callback has filled an
 * Answer on the caller's stack. The default's name is fetched first, because the later lookups go
 * by name. Failures are thrown as HostError, while a detail the server does not give comes back as
 * empty text for the caller to judge.
 */
#include "sound/default_monitor.h"

#include <pulse/pulseaudio.h>

#include <memory>

#include "base/host_error.h"
#include "sound/steady_clock.h"

namespace lumora::host {

namespace {

// The whole conversation must be over within this time, however the server behaves.
constexpr double AnswerSeconds = 3.0;

struct MainloopFree {
    void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};
// Disconnecting comes before dropping the reference, so the connection is closed even if something
// else still holds the context.
struct ContextFree {
    void operator()(pa_context* c) const {
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};

// One question at a time over a private main loop, each answer awaited with a deadline.
class ServerQuestions {
  public:
    // The deadline is set once, here, so connecting and all later questions share the same three
    // seconds rather than getting three each.
    ServerQuestions() : loop_(pa_mainloop_new()), deadline_(SteadySeconds() + AnswerSeconds) {
        if (!loop_) {
            throw HostError("cannot ask the sound server: out of memory");
        }
        context_.reset(pa_context_new(pa_mainloop_get_api(loop_.get()), "lumora"));
        // PA_CONTEXT_NOAUTOSPAWN keeps the library from starting a server just to answer: with
        // none running, the connection fails.
        if (!context_ ||
            pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            throw NoServer();
        }
        // Connecting only begins above; the handshake proceeds while the loop turns, and no
        // question can be sent before the context is ready.
        Await([this] {
            const pa_context_state_t state = pa_context_get_state(context_.get());
            if (!PA_CONTEXT_IS_GOOD(state)) {
                throw NoServer();
            }
            return state == PA_CONTEXT_READY;
        });
    }

    std::string DefaultSink() { return DefaultName(false); }
    std::string DefaultSource() { return DefaultName(true); }

    // The source's description and sample rate.
    ServerDevice Source(const std::string& source) {
        Answer answer;
        // The callback runs once per matching source with eol at 0, then once more with eol
        // nonzero at the end or on an error. Only that last call sets done, so an unknown name
        // ends the wait with empty text and rate 0.
        Ask(pa_context_get_source_info_by_name(
                context_.get(), source.c_str(),
                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                    auto* a = static_cast<Answer*>(data);
                    if (eol == 0 && info != nullptr && info->description != nullptr) {
                        // Copied at once, since the info belongs to the library and lasts only for
                        // the callback.
                        a->text = info->description;
                        a->rate = static_cast<int>(info->sample_spec.rate);
                    }
                    if (eol != 0) {
                        a->done = true;
                    }
                },
                &answer),
            answer);
        return {answer.text, answer.rate};
    }

    // The sink's description and sample rate.
    ServerDevice Sink(const std::string& sink) {
        Answer answer;
        Ask(pa_context_get_sink_info_by_name(
                context_.get(), sink.c_str(),
                [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                    auto* a = static_cast<Answer*>(data);
                    if (eol == 0 && info != nullptr && info->description != nullptr) {
                        a->text = info->description;
                        a->rate = static_cast<int>(info->sample_spec.rate);
                    }
                    if (eol != 0) {
                        a->done = true;
                    }
                },
                &answer),
            answer);
        return {answer.text, answer.rate};
    }

    // The text stays empty when the sink is gone or has no monitor source; the caller turns that
    // into an error.
    std::string MonitorOf(const std::string& sink) {
        Answer answer;
        Ask(pa_context_get_sink_info_by_name(
                context_.get(), sink.c_str(),
                [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                    auto* a = static_cast<Answer*>(data);
                    if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr) {
                        a->text = info->monitor_source_name;
                    }
                    if (eol != 0) {
                        a->done = true;
                    }
                },
                &answer),
            answer);
        return answer.text;
    }

    static HostError NoServer() {
        return HostError("no sound server answered (PulseAudio or PipeWire)");
    }

  private:
    struct Answer {
        std::string text;
        int rate = 0;
        bool done = false;
    };

    std::string DefaultName(bool source) {
        // The callback is a plain C function pointer and cannot capture, so the answer and the
        // choice of source or sink travel together through its one data pointer.
        struct Question {
            Answer answer;
            bool source;
        } question{{}, source};
        Ask(pa_context_get_server_info(
                context_.get(),
                [](pa_context*, const pa_server_info* info, void* data) {
                    auto* q = static_cast<Question*>(data);
                    const char* name = info == nullptr ? nullptr
                                       : q->source     ? info->default_source_name
                                                       : info->default_sink_name;
                    if (name != nullptr) {
                        q->answer.text = name;
                    }
                    // Server info comes in a single call with no end marker, so done is set even
                    // when info or the name is null; otherwise the wait would run to the deadline.
                    q->answer.done = true;
                },
                &question),
            question.answer);
        return question.answer.text;
    }

    // The request is already queued when this is called, but its callback runs only while Await
    // dispatches the loop, so answer is not written before the wait begins.
    void Ask(pa_operation* operation, Answer& answer) {
        if (operation == nullptr) {
            throw NoServer();
        }
        // Releases the operation's reference on return and also when Await throws.
        std::unique_ptr<pa_operation, void (*)(pa_operation*)> held(operation, pa_operation_unref);
        Await([&] { return answer.done; });
    }

    // Checks done before each turn of the loop, so a condition that already holds costs no wait.
    template <class Done> void Await(Done done) {
        while (!done()) {
            const double left = deadline_ - SteadySeconds();
            if (left <= 0) {
                throw HostError("the sound server did not answer within 3 s");
            }
            // The loop's steps are called separately so that the wait can be bounded: 2.5 s left
            // becomes a timeout of 2500000 microseconds. The most it can be, 3000000, fits an int.
            if (pa_mainloop_prepare(loop_.get(), static_cast<int>(left * 1e6)) < 0 ||
                pa_mainloop_poll(loop_.get()) < 0 || pa_mainloop_dispatch(loop_.get()) < 0) {
                throw NoServer();
            }
            // A connection lost midway will bring no answer, so this fails right away instead of
            // waiting out the deadline.
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()))) {
                throw NoServer();
            }
        }
    }

    std::unique_ptr<pa_mainloop, MainloopFree> loop_;
    // Declared after loop_ and so destroyed before it: the context works through that loop's API.
    std::unique_ptr<pa_context, ContextFree> context_;
    double deadline_;
};

} // namespace

MonitorSource DefaultOutputMonitor() {
    ServerQuestions server;
    const std::string sink = server.DefaultSink();
    if (sink.empty()) {
        throw HostError("the sound server has no default output to take the monitor of");
    }
    MonitorSource monitor;
    monitor.name = server.MonitorOf(sink);
    if (monitor.name.empty()) {
        throw HostError("the default output '" + sink + "' has no monitor");
    }
    monitor.description = server.Source(monitor.name).description;
    // A monitor without a description is still usable, so its server name stands in for it.
    if (monitor.description.empty()) {
        monitor.description = monitor.name;
    }
    return monitor;
}

ServerDevice DefaultServerDevice(bool input) {
    ServerQuestions server;
    const std::string name = input ? server.DefaultSource() : server.DefaultSink();
    if (name.empty()) {
        throw HostError(std::string("the sound server has no default ") +
                        (input ? "input" : "output"));
    }
    ServerDevice device = input ? server.Source(name) : server.Sink(name);
    // The device can vanish between the question for its name and this one; the lookup then comes
    // back empty. Unlike for the monitor, no name is substituted.
    if (device.description.empty()) {
        throw HostError("the sound server's default device '" + name + "' went away");
    }
    return device;
}

} // namespace lumora::host
