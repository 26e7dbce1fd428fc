// Menus read from small files written into the test's folder, on the headless screen, with the English
// messages loaded for the alerts' texts. Since the messages read a menu file of their own first, every
// load of a test is a reload: its native menus are built at once.
#pragma once

#include <string>
#include <vector>

#include "core/messages.h"
#include "core/text_scanner.h"
#include "platform/platform_fixture.h"
#include "ui/menus.h"
#include "ui/platform/native_menu.h"

inline bool operator==(const menu_shortcut& a, const menu_shortcut& b) {
    return a.key == b.key && a.command == b.command;
}

class menu_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        // Tests that share a process each start from nothing, and may each end the program.
        fatal_pending = 1;
        menus = menu_state{};
        menu_shortcut_table = {};
        about_menu_text[0] = 0;
        write_file("quilva0.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
        write_file("quilva0.mnu", "# no menus yet\n");
        msg_load(0);
    }
    void TearDown() override {
        scan_close();
        platform_test::TearDown();
    }

    static std::string file_name(int language) { return "quilva" + std::to_string(language) + ".mnu"; }

    // Writes the menu file of the language and reads it.
    static void load(const std::string& text, int language = 0) {
        write_file(file_name(language), text);
        menu_load(language);
    }

    std::string error_file() const { return read_file(path("-ERRORS.QVL")); }

    static menu_rec* menu_at(int n) {
        menu_rec* m = menus.menu_bar;
        for (int i = 0; m && i < n; ++i) m = m->next;
        return m;
    }
    static menu_item* item_at(const menu_rec* m, int n) {
        menu_item* it = m ? m->first_item : nullptr;
        for (int i = 0; it && i < n; ++i) it = it->next;
        return it;
    }

    // The main window's bar as built.
    static int bar() { return native_menu_bar_of(draw_port.main_window); }
    static std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (int i = 0; i < native_menu_count(bar()); ++i) out.push_back(native_menu_entry_at(bar(), i)->text);
        return out;
    }
    static int popup(int title) {
        const native_menu_entry* e = native_menu_entry_at(bar(), title);
        return e ? e->popup : 0;
    }
    static const native_menu_entry* native_item(int title, int item) { return native_menu_entry_at(popup(title), item); }
    static std::vector<std::string> item_texts(int title) {
        std::vector<std::string> out;
        for (int i = 0; i < native_menu_count(popup(title)); ++i) out.push_back(native_item(title, i)->text);
        return out;
    }

    static std::vector<menu_shortcut> shortcuts() {
        std::vector<menu_shortcut> out;
        for (const menu_shortcut& s : menu_shortcut_table)
            if (s.key || s.command) out.push_back(s);
        return out;
    }
};
