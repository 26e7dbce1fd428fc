// The image tests' helpers (pictures through the layer, netpbm files, the independent tools), built into
// this program as well.
#include "../images/image_support.cpp"
