// The import of CAD files: a converter turns the source into a scene database and an option file, which
// the ordinary readers then load. Shared by every converter: the command and the driver, the set-up and
// tear-down around a conversion, the merge of equal vertices, the splicing of the polygon file and the
// loading of the result.
//
// Everything a conversion writes (the polygon file, the database, the option file) goes to a private
// temporary folder made for that import, never beside the source: the user's own files there are never
// touched. The folder is removed again whatever the outcome.
#pragma once

#include <array>
#include <cstdint>

class fio_stream;
struct paged_array;
struct swap_file;

// Import types.
constexpr int import_type_gs1 = 2;
constexpr int import_type_dxf = 3;
constexpr int import_type_syn = 5;

// Origin flags that a conversion adds to the kind of its scene-file record.
constexpr int import_flag_gs1 = 8;
constexpr int import_flag_dxf = 16;
constexpr int import_flag_syn = 32;

// 2 for a GS1 file, 3 for DXF, 5 for "syn", -1 otherwise, by the extension after the last '.' in any case.
int import_file_type(const char* name);

// The running import; kept after it until the next.
extern int import_type;
extern std::array<char, 256> import_source_path; // as given, relative to the document folder
// Made by import_begin, with the folder, for the converter to write; absolute.
extern std::array<char, 256> import_db_path;     // the generated database
extern std::array<char, 256> import_opt_path;    // the generated option file
extern std::array<char, 256> import_ply_path;    // the polygon file "plyfile.tmp"
extern std::array<char, 256> import_temp_folder; // empty while there is none
extern int64_t import_file_size;                 // bytes of the source
// For tests only: the generated database and option file are left where they were written, and their
// folder is not removed, so that a test can load them again through the readers. Off by default.
extern bool import_keep_generated;

// One distinct point of the merge store.
struct import_vertex {
    double x, y, z;
    int32_t number; // order of first appearance, equal to its index in the store
    int32_t bucket; // its bucket under the merge rule: points merge only within one bucket
};

// The merge state, valid between import_begin and import_end.
extern paged_array* import_vertex_store;
extern swap_file* import_vertex_swap;
extern int32_t import_vertex_count;
extern double import_bbox_min[3];
extern double import_bbox_max[3];
extern int64_t import_progress_step; // source size / 100, at least 1
extern int64_t import_progress_last; // source position of the last progress update

// The bucket of a point: the OR of the three truncated hundredfold coordinates (one less for a set sign
// bit, so -0.0 counts as negative), low 13 bits. Two equal points merge only when this is equal too.
int32_t import_bucket(double x, double y, double z);

// Makes the merge state without a source: the store, the table and the bounding box. 0 when no swap slot
// is left. import_begin calls it; import_merge_end undoes it.
int import_merge_begin();
void import_merge_end();

// The vertex number of (x, y, z) through out (when not null): that of an equal point merged before in
// the same bucket, else a new number. 1, or 0 for a coordinate that is NaN or infinite (nothing stored,
// out gets -1): the database could not hold it.
int import_merge_vertex(double x, double y, double z, int32_t* out);
// The stored point of a vertex number (0 .. import_vertex_count - 1).
const import_vertex& import_vertex_at(int32_t number);

// Every converter begins with this: progress window, scanner on the source, temporary folder and merge
// state. 1, or 0 after its alert with everything undone. import_end closes what it opened (the temporary
// folder stays for import_finish).
int import_begin();
void import_end();

// Appends the rest of src (freshly opened, nothing read yet) to dst: 1, or 0 when a read or write fails.
int import_copy_stream(fio_stream& src, fio_stream& dst);

// Loads the converted scene from the generated option file; 1 when a scene file was added.
int import_load_converted(int flag);

// What every converter runs last, on success or failure after a successful import_begin: import_end,
// the load of the result when `succeeded` (with the origin flag), the removal of the temporary folder,
// the busy cursor off and the interface refreshed. 1 when the scene was loaded.
int import_finish(int succeeded, int flag);

// Measures the source, stores its name and the render output's name, and runs the converter of `type`.
// Nonzero when a GS1 or "syn" conversion succeeded; 0 for DXF, which converts later from its window.
int import_convert(const char* path, int type);
// The menu commands: asks for the file and converts it.
int import_command(int type);
