#pragma once
// The editor's "open folder" button: a yellow folder, 15 x 13 pixels, 8 colours.

static const char* const folder_icon_xpm[] = {
    "15 13 8 1",
    "  c None",
    ". c #000000",
    "X c #808000",
    "o c #ffff00",
    "O c #ffffc0",
    "+ c #c0c000",
    "@ c #ffffff",
    "# c #404000",
    "               ",
    "  ....         ",
    " .OOOO.        ",
    ".OooooO....... ",
    ".@@@@@@@@@@@+X.",
    ".@oooooooooo+X.",
    ".@oooooooooo+X.",
    ".@oooooooooo+X.",
    ".@oooooooooo+X.",
    ".@oooooooooo+X.",
    ".@++++++++++XX.",
    ".XXXXXXXXXXXX#.",
    " ..............",
};
