#include "ui/platform/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

struct walk_entry {
    std::string key;  // upper-cased name: the listing order
    std::string name;
    bool folder;
};

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// The whole listing is read before any callback runs: callbacks change the current folder and may start a
// walk of their own.
std::vector<walk_entry> list_folder(const std::string& folder) {
    std::vector<walk_entry> entries;
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return entries;
    while (const dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        bool is_folder = S_ISDIR(st.st_mode);
        // A link counts as the file it names, never as a folder to enter; devices, pipes and sockets are not
        // files a caller could read.
        if (S_ISLNK(st.st_mode) && (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) continue;
        if (!is_folder && !S_ISREG(st.st_mode)) continue;
        entries.push_back({upper(name), std::move(name), is_folder});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const walk_entry& a, const walk_entry& b) {
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
    return entries;
}

void walk(const std::string& folder, walk_callback callback, int recurse) {
    for (const walk_entry& e : list_folder(folder)) {
        std::string path = folder + "/" + e.name;
        if (!e.folder)
            callback(path.c_str());
        else if (recurse && e.name[0] != '.')
            walk(path, callback, recurse);
    }
}

} // namespace

void win_walk_folder(const char* folder, walk_callback callback, int recurse) {
    if (!folder || !*folder || !callback) return;
    std::string start = folder;
    if (start[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return;
        start = std::string(cwd) + "/" + start;
    }
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    if (start == "/") start.clear(); // paths below the root are built as "/name"
    walk(start, callback, recurse);
}
