// Interface files in a headless screen: the test's folder is the resource folder, alerts are recorded.
#pragma once

#include <string>
#include <vector>

#include "core/messages.h"
#include "images/image_file.h"
#include "images/named_images.h"
#include "resource_pictures.h"
#include "tests/ui/platform/platform_fixture.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"

struct alert_seen {
    int number;
    std::string word;  // the first argument as text
    int line;          // the second argument when it is a number, else -1
};

class itf_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        img_init();
        write_file("quilvar.res", "");
        alerts().clear();
        err_observe_format(&record_alert);
    }
    void TearDown() override {
        err_observe_format(nullptr);
        for (image_file& f : image_files)
            if (f.format) ADD_FAILURE() << "an image handle was left open: " << f.name;
        platform_test::TearDown();
    }

    static std::vector<alert_seen>& alerts() {
        static std::vector<alert_seen> seen;
        return seen;
    }

    // Writes interface file `number` into the resource folder and reads it.
    static void load(const std::string& text, int number = 0) {
        write_file("quilva" + std::to_string(number) + ".itf", text);
        itf_load(number);
    }

    // A picture of one colour in the resource folder.
    static void solid_picture(const std::string& file, int width, int height, uint32_t colour) {
        resource_picture p{file, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, colour)};
        ASSERT_TRUE(write_targa(file, p));
    }

    static window_def* def(int number) { return itf_find_def(number); }

    // The program's English messages, with the menu file of that language beside them, copied from
    // resources/ into the test's resource folder and loaded.
    static void load_program_messages() {
        for (const char* file : {"quilva0.mes", "quilva0.mnu"})
            write_file(file, read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + file));
        msg_load(0);
    }

private:
    static void record_alert(int n, std::span<const msg_arg> args) {
        alert_seen a{n, "", -1};
        if (!args.empty()) {
            if (args[0].type == msg_arg::kind::text)
                a.word = args[0].s;
            else
                a.word = std::to_string(args[0].i);
        }
        if (args.size() > 1 && args[1].type == msg_arg::kind::integer) a.line = static_cast<int>(args[1].i);
        alerts().push_back(a);
    }
};
