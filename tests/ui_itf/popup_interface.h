// The interface of the pop-up tests: window 30 with item 1000 in the pop-up's text style, and item 1
// without a style.
#pragma once

inline const char* const popup_file = R"(font: small 1 12
color: none -1 -1 -1
color: black 0 0 0
color: white 255 255 255
color: blue 0 0 170
color: grey 128 128 128
color: face 200 200 200
style: popup small l black white white blue grey white
begin: host
window: 30
type: 0
position: 10 10
size: 200 150
background: face
item: 1000 NULL 0 0 120 16 -1 popup NULL mode_list
item: 1 NULL 0 0 120 16 -1 NULL NULL no_style
end
)";
