// A new library shader from the current material's shader with a picture the user chooses in place of the
// shader's image map: the shader file "ZZ0%dm.qsd" in the shaders folder, its numbered pictures (the
// chosen one among them), an 80 x 80 preview and, while the browser is open, a library entry.
#pragma once

// 1 when the shader was made. Nothing happens without a selected node of the current material's tree,
// when the dialog is cancelled, or without an image map in the tree; an unreadable picture gives alert 14
// and a name that cannot be reserved alert 21. Any later failure removes every file this import created.
int inst_import_picture_shader();
