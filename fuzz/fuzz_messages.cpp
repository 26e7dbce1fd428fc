// Message files: loaded as the language's table, then every entry formatted with typed arguments, since
// the texts are formats read from data. A malformed message file ends the program by design (nothing can
// be said without it), so that end is an outcome here; any other end is a finding.
#include <array>

#include "core/messages.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("quilva0.mes", data, size);
    if (fuzz_run_allowing_end([] { msg_load(0); })) return 0;
    const std::array<msg_arg, 4> args{msg_arg(-42), msg_arg(2.5), msg_arg("word"), msg_arg(msg_buffer)};
    char out[msg_buffer_size];
    for (int n = 0; n <= msg_table.last[0]; ++n) msg_format_into(out, sizeof out, msg_text(n), args);
    for (int n = 0; n <= msg_table.last[1]; ++n) msg_format_help_args(n, args);
    for (int n = 0; n <= msg_table.last[2]; ++n) msg_format_warning_args(n, args);
    for (int n = 0; n <= msg_table.last[3]; ++n) err_format_args(n, args);
    for (size_t s = 4; s < msg_table.section.size(); ++s)
        for (const char** e = msg_table.section[s]; e && *e; ++e) msg_format_into(out, sizeof out, *e, args);
    return 0;
}
