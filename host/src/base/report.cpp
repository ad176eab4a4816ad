#include "base/report.h"

#include <cstdio>
#include <exception>
#include <new>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/masked_url.h"
#include "base/message_line.h"

namespace lumora::host {

std::string ProblemLine(std::string_view what) {
    // Whatever the throw site quoted (a URL with its key, a library's words), no secret leaves.
    return "lumora: " + MessageLine(WithoutSecrets(std::string(what)));
}

void PrintProblem(std::string_view what) {
    std::fprintf(stderr, "%s\n", ProblemLine(what).c_str());
    std::fflush(stderr);
}

Failure CurrentFailure() {
    try {
        // Rethrows the exception in flight so that the clauses below can sort it by type; with
        // none in flight, this ends the program.
        throw;
    } catch (const Interrupted& e) {
        // Interrupted is also a std::exception, so it must be caught before the general clause or
        // its status would become ExitFailure.
        return {e.what(), ExitInterrupted};
    } catch (const std::bad_alloc&) {
        return {"out of memory", ExitFailure};
    } catch (const std::exception& e) {
        return {e.what(), ExitFailure};
    } catch (...) {
        return {"unknown failure", ExitFailure};
    }
}

} // namespace lumora::host
