// A resource set: menus, accelerator tables, toolbars, strings and dialog templates, looked up
// by number. The program carries the Japanese set built in; the English set lives in
// English.so, a library that holds nothing but one constant of this type. Everything here is
// plain data (ints and UTF-8 C strings, arrays by pointer and count) so that a set can be
// constant-initialised: the library then has no code to run when it is loaded, and the program
// only reads it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// "DRRS": tells a resource set of ours from any other data behind the symbol's name.
#define DARUDU_RESOURCE_MAGIC 0x53525244u
// Raised whenever the layout of the structures below changes, so an old library is refused
// instead of being misread.
#define DARUDU_RESOURCE_VERSION 1
// The one symbol the language library exports.
#define DARUDU_RESOURCE_SYMBOL "darudu_resources"

// ---------------------------------------------------------------------------------------------
// Menus

enum DaruduMenuItemKind {
    DARUDU_MENU_COMMAND = 0,
    DARUDU_MENU_SEPARATOR = 1,
    DARUDU_MENU_POPUP = 2,
};

// Item flags.
#define DARUDU_MENU_GRAYED 0x1  // shown greyed whatever the command's state (the recent-file stand-in)

typedef struct DaruduMenuItem {
    int kind;           // DaruduMenuItemKind
    int command;        // DARUDU_MENU_COMMAND: the command number; otherwise 0
    const char* label;  // "&" marks the mnemonic; text after "\t" is only shown; null for separators
    int flags;
    const struct DaruduMenuItem* items;  // DARUDU_MENU_POPUP: the popup's items
    int itemCount;
} DaruduMenuItem;

// A menu bar (128) or a context menu (the panes show the items of its first popup).
typedef struct DaruduMenu {
    int id;
    const DaruduMenuItem* items;
    int itemCount;
} DaruduMenu;

// ---------------------------------------------------------------------------------------------
// Accelerators

// Keys are Windows virtual-key codes, the numbering the tables were first written in: letters
// 'A'..'Z' as their capitals, function keys from 0x70 (F1), Delete 0x2E.
#define DARUDU_KEY_DELETE 0x2E
#define DARUDU_KEY_F1 0x70
#define DARUDU_KEY_F(n) (DARUDU_KEY_F1 + (n) - 1)

#define DARUDU_MOD_CTRL 0x1
#define DARUDU_MOD_SHIFT 0x2
#define DARUDU_MOD_ALT 0x4

typedef struct DaruduAccelerator {
    int key;
    int modifiers;  // DARUDU_MOD_* combined
    int command;
} DaruduAccelerator;

typedef struct DaruduAcceleratorTable {
    int id;
    const DaruduAccelerator* entries;
    int entryCount;
} DaruduAcceleratorTable;

// ---------------------------------------------------------------------------------------------
// Toolbars

typedef struct DaruduToolbar {
    int id;
    int buttonWidth;   // pixels of one button image
    int buttonHeight;
    const int* buttons;            // command numbers; 0 is a separator
    const char* const* captions;   // the text under each button; null for separators
    int buttonCount;
} DaruduToolbar;

// ---------------------------------------------------------------------------------------------
// Strings

// Sorted by id, so that lookups can search by halves.
typedef struct DaruduString {
    int id;
    const char* text;
} DaruduString;

// ---------------------------------------------------------------------------------------------
// Dialog templates, in dialog units

enum DaruduControlKind {
    DARUDU_CTRL_PUSHBUTTON = 0,
    DARUDU_CTRL_DEFPUSHBUTTON = 1,  // the button Enter presses
    DARUDU_CTRL_STATIC = 2,         // a text label
    DARUDU_CTRL_EDIT = 3,
    DARUDU_CTRL_RADIO = 4,          // auto radio button; DARUDU_STYLE_GROUP starts a group
    DARUDU_CTRL_CHECKBOX = 5,       // auto check box
    DARUDU_CTRL_GROUPBOX = 6,
    DARUDU_CTRL_TRACKBAR = 7,
    DARUDU_CTRL_COMBOBOX = 8,       // drop-down with an editable text field
    DARUDU_CTRL_HYPERLINK = 9,      // a static text that opens its address when clicked
    DARUDU_CTRL_FRAME = 10,         // an empty static area the dialog paints itself (a colour swatch)
    DARUDU_CTRL_ICON = 11,          // the application icon
};

// Control styles.
#define DARUDU_STYLE_GROUP 0x01       // starts a radio group (and a tab group)
#define DARUDU_STYLE_DIGITS 0x02      // edit: digits only
#define DARUDU_STYLE_CENTER 0x04      // static: text centred
#define DARUDU_STYLE_RIGHT 0x08       // static: text right-aligned
#define DARUDU_STYLE_TICKS_TOP 0x10   // trackbar: tick marks on top
#define DARUDU_STYLE_AUTOHSCROLL 0x20 // edit: scrolls sideways instead of stopping at the edge

// The static id of labels nobody addresses.
#define DARUDU_ID_STATIC (-1)

typedef struct DaruduControl {
    int kind;  // DaruduControlKind
    int id;
    const char* text;
    int x, y, width, height;
    int style;
} DaruduControl;

typedef struct DaruduDialog {
    int id;
    const char* caption;
    const char* fontName;
    int fontPoints;
    int width, height;
    const DaruduControl* controls;
    int controlCount;
} DaruduDialog;

// ---------------------------------------------------------------------------------------------
// The set

typedef struct DaruduResourceSet {
    unsigned magic;    // DARUDU_RESOURCE_MAGIC
    int version;       // DARUDU_RESOURCE_VERSION
    int structSize;    // sizeof(DaruduResourceSet) when the set was built
    const char* language;  // "Japanese" or "English"
    int languageId;        // 1041 Japanese, 1033 US English
    const DaruduMenu* menus;
    int menuCount;
    const DaruduAcceleratorTable* accelerators;
    int acceleratorCount;
    const DaruduToolbar* toolbars;
    int toolbarCount;
    const DaruduString* strings;
    int stringCount;
    const DaruduDialog* dialogs;
    int dialogCount;
} DaruduResourceSet;

#ifdef __cplusplus
}  // extern "C"

// The number of elements of a static array, for the counts above.
template <typename T, unsigned long N>
constexpr int DaruduCount(const T (&)[N]) {
    return static_cast<int>(N);
}
#endif
