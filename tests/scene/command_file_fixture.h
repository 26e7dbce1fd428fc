// Reading command files in a test folder, with every alert recorded.
#pragma once

#include <string>
#include <vector>

#include "app/preferences.h"
#include "core/messages.h"
#include "core/text_scanner.h"
#include "quilvar_test.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"

struct alert_seen {
    int n;
    std::string text; // the first text argument, "" when there is none
    bool operator==(const alert_seen&) const = default;
};

inline std::vector<alert_seen> g_alerts;

inline void record_alert(int n, std::span<const msg_arg> args) {
    std::string text;
    for (const msg_arg& a : args)
        if (a.type == msg_arg::kind::text) {
            text = a.s;
            break;
        }
    g_alerts.push_back({n, text});
}

class command_file_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_alerts.clear();
        err_observe_format(record_alert);
        language_table.entries[0] = {"English", 0};
        language_table.entries[1] = {"Fran\xe7" "ais", 1};
        language_table.count = 2;
    }
    void TearDown() override {
        err_observe_format(nullptr);
        scan_close();
        quilvar_test::TearDown();
    }

    // Writes the text as a command file in the test folder and reads it as the preferences are read.
    static void read_text(const std::string& text, const std::string& name = "test.cmd") {
        write_file(name, text);
        opt_push_file(name.c_str());
        opt_read_files(1);
    }

    static std::vector<std::string> queued() {
        std::vector<std::string> names;
        for (int i = 0; i < scene_queue.count; ++i) names.emplace_back(scene_queue.names[i]);
        return names;
    }
};
