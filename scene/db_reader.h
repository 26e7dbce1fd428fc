// Reading a scene database (".db"): its objects with their shaders and texture trees, its vertices, its
// faces (polygons triangulated as they come) and its lights, appended to the scene model as one more
// scene file. A database that cannot be read as it stands gives its alert and leaves the scene as it was.
#pragma once

#include <cstdint>

struct material;
struct light;

constexpr int32_t db_objects_max = 300;   // in one database
constexpr int32_t db_lights_max = 100;    // in one database
constexpr int32_t db_records_max = 10000000; // vertices, and faces, in one database

// The reader's state, valid while one file is read.
extern int32_t db_vertex_base;    // the file's first vertex
extern int32_t db_vertex_end;     // and its last
extern int32_t db_first_face;
extern int32_t db_first_material; // the file's first object
extern int32_t db_object_count;   // objects read so far; during the faces, the file's object count
extern int32_t db_file_index;     // the scene file record being filled

// Reads the database at path (in the document folder). The scene arrays and the angle table must exist.
void db_read_file(const char* path);

// The steps of a read, on the open scanner.
void db_read_object_header(material& m, int32_t number);
void db_read_vertices();
void db_read_facets();
void db_read_facet(int smooth);
void db_read_light(light& l, int32_t index);
