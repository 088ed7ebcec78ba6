// The English interface as a resource set. This file is the whole of English.so: one constant,
// `darudu_resources`, and nothing that runs. Every number is the one the built-in Japanese set
// uses for the same resource, because the program asks for resources by number only.
#include "resources/ResourceSet.h"

#define DARUDU_EXPORT __attribute__((visibility("default")))

namespace {

// ---------------------------------------------------------------------------------------------
// Menus

#define CMD(id, label) {DARUDU_MENU_COMMAND, id, label, 0, nullptr, 0}
#define GRAYED(id, label) {DARUDU_MENU_COMMAND, id, label, DARUDU_MENU_GRAYED, nullptr, 0}
#define SEP {DARUDU_MENU_SEPARATOR, 0, nullptr, 0, nullptr, 0}
#define POPUP(label, items) {DARUDU_MENU_POPUP, 0, label, 0, items, DaruduCount(items)}

constexpr DaruduMenuItem kFileMenu[] = {
    CMD(57600, "&New\tCtrl+N"),
    CMD(57601, "&Open...\tCtrl+O"),
    CMD(57603, "&Save\tCtrl+S"),
    CMD(57604, "Save &As...\tCtrl+A"),
    SEP,
    // Stands for the recent-file list; the program puts the files in its place.
    GRAYED(57616, "Recent File"),
    SEP,
    CMD(57665, "E&xit"),
};

constexpr DaruduMenuItem kEditMenu[] = {
    CMD(57643, "&Undo\tCtrl+Z"),
    CMD(57644, "&Redo\tCtrl+Y"),
    SEP,
    CMD(32858, "&Copy All Animations"),
    CMD(32859, "&Paste All Animations"),
    SEP,
    CMD(32902, "Copy Current Frame &Animation"),
    CMD(32904, "Paste Current &Frame Animation"),
};

constexpr DaruduMenuItem kOperateMenu[] = {
    CMD(32803, "&Camera\tCtrl+C"),
    CMD(32804, "&Model\tCtrl+M"),
    CMD(32832, "&Animation"),
    SEP,
    CMD(32875, "&Left side\tF1"),
    CMD(32876, "&Top side\tF2"),
    CMD(32877, "&Front side\tF3"),
    CMD(32878, "&Right side\tShift+F1"),
    CMD(32879, "&Bottom side\tShift+F2"),
    CMD(32880, "Bac&k side\tShift+F3"),
    SEP,
    CMD(32897, "&Direct Camera\tF4"),
};

constexpr DaruduMenuItem kTransformMenu[] = {
    CMD(32772, "&Move\tCtrl+V"),
    CMD(32773, "&Rotate\tCtrl+R"),
    CMD(32805, "&Scale\tCtrl+L"),
};

constexpr DaruduMenuItem kControlMenu[] = {
    CMD(32780, "&Play\tCtrl+B"),
    CMD(32782, "&Stop\tCtrl+D"),
    CMD(32784, "&Next Frame\tCtrl+E"),
    CMD(32786, "P&revious Frame\tCtrl+F"),
    CMD(32785, "N&ext Key Frame\tCtrl+G"),
    CMD(32783, "Previous Ke&y Frame\tCtrl+H"),
    CMD(32779, "&First Frame\tCtrl+I"),
    CMD(32781, "&Last Frame\tCtrl+J"),
    SEP,
    CMD(32795, "Add/Delete &Key Frames\tCtrl+K"),
    CMD(32787, "&Add Key Frame\tCtrl+P"),
    CMD(32797, "A&dd All Key Frames\tCtrl+Q"),
    CMD(32788, "&Delete Key Frame\tCtrl+T"),
    CMD(32793, "De&lete All Key Frames\tCtrl+U"),
    SEP,
    CMD(32819, "Insert Frames\tAlt+R"),
    CMD(32789, "Delete Frames\tAlt+U"),
};

constexpr DaruduMenuItem kSettingMenu[] = {
    CMD(32777, "&Smooth Shading\tAlt+P"),
    CMD(32827, "&Init Camera\tAlt+W"),
    CMD(32775, "&Background Color\tAlt+N"),
    CMD(32908, "&Spline"),
    SEP,
    CMD(32828, "&Unregister"),
    SEP,
    // Named after the language it switches to.
    CMD(32848, "&Japanese\tAlt+L"),
};

constexpr DaruduMenuItem kViewMenu[] = {
    CMD(59392, "&Main Toolbar\tAlt+A"),
    CMD(132, "&Control Toolbar\tAlt+B"),
    CMD(59393, "&Status Bar\tAlt+J"),
    SEP,
    CMD(32960, "&Frame Selected\tF"),
    CMD(32961, "Frame &All\tHome"),
    CMD(32962, "&Grid and Axes"),
    SEP,
    CMD(32950, "&Onion Skin"),
    CMD(32951, "Motion &Path"),
};

// The English help has no manual of its own, so no contents item (and no separators).
constexpr DaruduMenuItem kHelpMenu[] = {
    CMD(57669, "&Contents\tAlt+I"),
    SEP,
    CMD(32849, "&Metasequoia\tAlt+G"),
    SEP,
    CMD(57664, "&About Tarvio Darudu...\tAlt+Q"),
};

constexpr DaruduMenuItem kMainMenu[] = {
    POPUP("&File", kFileMenu),
    POPUP("&Edit", kEditMenu),
    POPUP("&Operate", kOperateMenu),
    POPUP("&Transform", kTransformMenu),
    POPUP("&Control", kControlMenu),
    POPUP("&Setting", kSettingMenu),
    POPUP("&View", kViewMenu),
    POPUP("&Help", kHelpMenu),
};

constexpr DaruduMenuItem kModelItems[] = {
    CMD(50000, "&Add model"),
    CMD(50001, "&Delete model"),
    CMD(50002, "&Rename"),
    CMD(50003, "&Visible/Invisible"),
};
constexpr DaruduMenuItem kModelMenu[] = {POPUP("Model", kModelItems)};

constexpr DaruduMenuItem kRootItems[] = {CMD(50000, "&Add Model")};
constexpr DaruduMenuItem kRootMenu[] = {POPUP("Tarvio Darudu", kRootItems)};

constexpr DaruduMenuItem kAnimationItems[] = {
    CMD(32850, "&Add Animation"),
    CMD(32851, "D&uplicate Animation"),
    CMD(32852, "&Delete Animation"),
    CMD(32853, "&Rename"),
};
constexpr DaruduMenuItem kAnimationMenu[] = {POPUP("Animation", kAnimationItems)};

constexpr DaruduMenuItem kMaterialItems[] = {
    CMD(32861, "&Color"),
    CMD(32863, "&Rename"),
};
constexpr DaruduMenuItem kMaterialMenu[] = {POPUP("Material", kMaterialItems)};

constexpr DaruduMenu kMenus[] = {
    {128, kMainMenu, DaruduCount(kMainMenu)},
    {135, kModelMenu, DaruduCount(kModelMenu)},
    {138, kRootMenu, DaruduCount(kRootMenu)},
    {176, kAnimationMenu, DaruduCount(kAnimationMenu)},
    {180, kMaterialMenu, DaruduCount(kMaterialMenu)},
};

// ---------------------------------------------------------------------------------------------
// Accelerators

#define CTRL DARUDU_MOD_CTRL
#define SHIFT DARUDU_MOD_SHIFT
#define ALT DARUDU_MOD_ALT

// The built-in table with the two differences this library has always had: Ctrl+M asks for
// the model mode (which the document keeps disabled) instead of the animation mode, and F4 is
// not bound. Alt+G and Alt+L do what the labels of their menu items say.
constexpr DaruduAccelerator kAccelerators[] = {
    {'N', CTRL, 57600},
    {'O', CTRL, 57601},
    {'S', CTRL, 57603},
    {'A', CTRL, 57604},
    {'Z', CTRL, 57643},
    {'Y', CTRL, 57644},
    {'C', CTRL, 32803},
    {'M', CTRL, 32804},
    {DARUDU_KEY_F(1), 0, 32875},
    {DARUDU_KEY_F(2), 0, 32876},
    {DARUDU_KEY_F(3), 0, 32877},
    {DARUDU_KEY_F(1), SHIFT, 32878},
    {DARUDU_KEY_F(2), SHIFT, 32879},
    {DARUDU_KEY_F(3), SHIFT, 32880},
    {'V', CTRL, 32772},
    {'R', CTRL, 32773},
    {'L', CTRL, 32805},
    {'B', CTRL, 32780},
    {'D', CTRL, 32782},
    {'E', CTRL, 32784},
    {'F', CTRL, 32786},
    {'G', CTRL, 32785},
    {'H', CTRL, 32783},
    {'I', CTRL, 32779},
    {'J', CTRL, 32781},
    {'K', CTRL, 32795},
    {'P', CTRL, 32787},
    {'Q', CTRL, 32797},
    {'T', CTRL, 32788},
    {'U', CTRL, 32793},
    {'R', ALT, 32819},
    {'U', ALT, 32789},
    {'P', ALT, 32777},
    {'W', ALT, 32827},
    {'N', ALT, 32775},
    {'A', ALT, 59392},
    {'B', ALT, 132},
    {'J', ALT, 59393},
    {'I', ALT, 57669},
    {'G', ALT, 32849},
    {'L', ALT, 32848},
    {'Q', ALT, 57664},
    {'X', ALT, 50000},
    {DARUDU_KEY_DELETE, ALT, 50001},
    {'Z', ALT, 50002},
    {'M', ALT, 50003},
    {DARUDU_KEY_F(6), 0, 57680},
    {DARUDU_KEY_F(6), SHIFT, 57681},
};

constexpr DaruduAcceleratorTable kAcceleratorTables[] = {
    {128, kAccelerators, DaruduCount(kAccelerators)},
};

// ---------------------------------------------------------------------------------------------
// Toolbars

constexpr int kMainButtons[] = {57600, 57601, 57604, 0,     57643, 57644, 0,     32803, 32804,
                                32832, 0,     32897, 0,     32772, 32773, 32805, 0,     32777};
constexpr const char* kMainCaptions[] = {"New",  "Open", "Save", nullptr, "Undo", "Redo",
                                         nullptr, "Cam", "Modl", "Anim",  nullptr, "Cntr",
                                         nullptr, "Move", "Rot", "Size",  nullptr, "Shde"};
constexpr int kControlButtons[] = {32779, 32783, 32786, 32782, 32780, 32784, 32785, 32781, 0,
                                   32795, 32787, 32797, 32788, 32793, 0,     32819, 32789};
constexpr const char* kControlCaptions[] = {"First", "PreK", "Pre",  "Stop", "Play", "Next",
                                            "NxtK", "Last", nullptr, "Key", "Add",  "AddA",
                                            "Del",  "DelA", nullptr, "Insr", "Del"};
static_assert(DaruduCount(kMainButtons) == DaruduCount(kMainCaptions));
static_assert(DaruduCount(kControlButtons) == DaruduCount(kControlCaptions));

constexpr DaruduToolbar kToolbars[] = {
    {128, 16, 15, kMainButtons, kMainCaptions, DaruduCount(kMainButtons)},
    {132, 16, 15, kControlButtons, kControlCaptions, DaruduCount(kControlButtons)},
};

// ---------------------------------------------------------------------------------------------
// Strings, sorted by id. A command's prompt is the status-bar text, a line feed, the tooltip.

constexpr DaruduString kStrings[] = {
    {128, "Tarvio Darudu 2.8\n\nTarvio Darudu\nTarvio Darudu Files (*.trm)\n.trm\nMotion.Document\nMotion Document"},
    {130, "A"},
    {131, "CurrentFrame"},
    {132, "Show or hide the Control Toolbar\nToggle Control ToolBar"},
    {133, "LastFrame"},
    {134, "FramesPerSecond"},
    {135, "Color"},
    {136, "Material Name"},
    {137, "Animation Name"},
    {138, "Last"},
    {139, "All files(*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.iff;*.ppm)|*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.iff;*.ppm|"},
    {140, "Export to COLLADA Format"},
    {141, "Failed to export to dae file"},
    {149, "Export to Java Format"},
    {150, "Failed to export Java file"},
    {151, "Export to WebGL JS Format"},
    {152, "Failed to export to JS file"},
    {154, "Failed to export to Molehill AS file"},
    {155, "Export to Marevo3D java Format"},
    {156, "Failed to export to Marevo3D java File"},
    {159, "Export to TRBA Format"},
    {160, "Failed to export to TRBA file"},
    {161, "Export to WebGPU JavaScript Format"},
    {162, "Failed to export WebGPU JavaScript file"},
    {163, "Export to glTF Format"},
    {164, "Failed to export to glTF file"},
    {165, "Export to glTF Binary Format"},
    {166, "Failed to export to glTF binary file"},
    {32772, "Move the selected model\nMove"},
    {32773, "Rotate the selected model\nRotate"},
    {32774, "Numeric Transform\nNumeric"},
    {32775, "Change the background color\nBackground Color"},
    {32777, "Switch between smooth and flat shading\nSmooth Shading"},
    {32779, "Go to the first frame\nFirst Frame"},
    {32780, "Play\nPlay"},
    {32781, "Go to the last frame\nLast Frame"},
    {32782, "Stop\nStop"},
    {32783, "Go to the previous key frame\nPrevious Key Frame"},
    {32784, "Go to the next frame\nNext Frame"},
    {32785, "Go to the next key frame\nNext Key Frame"},
    {32786, "Go to the previous frame\nPrevious Frame"},
    {32787, "Add a key frame to the selected model at the current frame\nAdd Key Frame"},
    {32788, "Delete the key frame of the selected model at the current frame\nDelete Key Frame"},
    {32789, "Delete optional frames\nDelete Frames"},
    {32793, "Delete key frames of all models at the current frame\nDelete Key Frames of All Models at the Current Frame"},
    {32795, "Add or delete optional key frames\nAdd or Delete Optional Key Frames"},
    {32797, "Add key frames to all models at the current frame\nAdd Key Frames to All Models at the Current Frame"},
    {32803, "Operate the camera with the mouse\nCamera"},
    {32804, "Operate the model with the mouse\nModel"},
    {32805, "Scale the selected model\nScale"},
    {32819, "Insert optional frames into optional frame\nInsert Frames"},
    {32827, "Put the camera back where it started\nInit Camera"},
    {32828, "Remove the file type registration\nUnregister"},
    {32832, "Animate the selected model with the mouse\nAnimation"},
    {32848, "Click here for Japanese\nClick here for Japanese"},
    {32849, "Open the Metasequoia home page\nMetasequoia"},
    {32850, "Add an animation\nAdd Animation"},
    {32851, "Duplicate the current animation\nDuplicate Animation"},
    {32852, "Delete the current animation\nDelete Animation"},
    {32853, "Rename the current animation\nRename Animation"},
    {32858, "Copy the animation of all frames of the selected model\nCopy All Animations"},
    {32859, "Paste the animation of all frames to the selected model\nPaste All Animations"},
    {32861, "Change the color of the selected material\nMaterial Color"},
    {32863, "Rename the selected material\nRename Material"},
    {32875, "View from the left side\nLeft Side"},
    {32876, "View from the top side\nTop Side"},
    {32877, "View from the front side\nFront Side"},
    {32878, "View from the right side\nRight Side"},
    {32879, "View from the bottom side\nBottom Side"},
    {32880, "View from the back side\nBack Side"},
    {32897, "Direct Camera at a selected Model\nDirect Camera"},
    {32902, "Copy the animation of the current frame\nCopy Current Frame Animation"},
    {32904, "Paste the animation of the current frame\nPaste Current Frame Animation"},
    {32908, "Select Linear or Spline Animation"},
    {32950, "Show ghosts of the selected model at the frames before and after the current one\nOnion Skin"},
    {32951, "Show the path of the selected model's pivot over the animation\nMotion Path"},
    {32960, "Move the camera so that the selected model fills the view\nFrame Selected"},
    {32961, "Move the camera so that every model fits the view\nFrame All"},
    {32962, "Show or hide the ground grid and the axes\nGrid and Axes"},
    {40000, "Same name exists!"},
    {40001, "The new last frame cuts off key frames after it, and the undo history is cleared. Shorten the animation?"},
    {40002, "The last frame must be 0 or more."},
    {40003, "This type of file cannot be opened:\n%1"},
    {40004, "These texture files were not found or are not supported:\n%1"},
    {50000, "Add a model from a Metasequoia file\nAdd Model"},
    {50001, "Delete the selected model\nDelete Model"},
    {50002, "Rename the selected model\nRename Model"},
    {50003, "Show or hide the selected model\nVisible/Invisible"},
    {57344, "Duverura"},
    {57345, "Ready"},
    {57600, "Create a new document\nNew"},
    {57601, "Open an existing document\nOpen"},
    {57603, "Save the active document\nSave"},
    {57604, "Save the active document with a new name or export it\nSave As"},
    {57616, "Open this document"},
    {57617, "Open this document"},
    {57618, "Open this document"},
    {57619, "Open this document"},
    {57643, "Undo the last action\nUndo"},
    {57644, "Redo the previously undone action\nRedo"},
    {57664, "Display program information, version number and copyright\nAbout"},
    {57665, "Quit the application; prompts to save documents\nExit"},
    {57669, "Open the help contents\nHelp"},
    {57680, "Switch to the next window pane\nNext Pane"},
    {57681, "Switch back to the previous window pane\nPrevious Pane"},
    {59136, "EXT"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59140, "OVR"},
    {59141, "REC"},
    {59143, "FPS 30.000000"},
    {59392, "Show or hide the toolbar\nToggle ToolBar"},
    {59393, "Show or hide the status bar\nToggle StatusBar"},
    {61204, "Can't use DirectX9 with this Video Card!!"},
    {61205, "All files(*.trm;*.mqo;*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.trm;*.mqo;*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|Tarvio Darudu file(*.trm)|*.trm|Metasequoia file(*.mqo)|*.mqo|Other modellers' models(*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|"},
    {61206,
     "Tarvio Darudu file(*.trm)|*.trm|Metasequoia Animation file(*.mqa)|*.mqa|ActionScript file(*.as)|*.as|"
     "Collada file(*.dae)|*.dae|DirectX file(*.x)|*.x|i-appli file(*.bac)|*.bac|Java file(*.java)|*.java|"
     "WebGL file(*.js)|*.js|Stage3D file(*.as)|*.as|Marevo3D file(*.java)|*.java|FBX file(*.fbx)|*.fbx|"
     "TarvioBoneAnimation file(*.trba)|*.trba|WebGPU file(*.js)|*.js|glTF file(*.gltf)|*.gltf|"
     "glTF binary file(*.glb)|*.glb|"},
    {61209, "Export to X Format"},
    {61210, "Failed to export to X file"},
    {61211, "https://www.metaseq.net/en/"},
    {61212, "Couldn't find or support this texture file!"},
    {61213, "Metasequoia file(*.mqo)|*.mqo|Other modellers' models(*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|"},
    {61221, "Select a model!"},
    {61222, "Unregistered"},
    {61224, "Export to Metasequoia Format"},
    {61225, "Export to MQA Format"},
    {61226, "Failed to export to MQA file"},
    {61227, "Export to Molehill AS Format"},
    {61440, "Untitled"},
    {61697, "Failed to open document."},
    {61698, "Failed to save document."},
    {61699, "Save changes to %1?"},
    {61700, "Failed to create empty document."},
    {61712, "Please enter an integer."},
    {61713, "Please enter a number."},
    {61720, "Tarvio Darudu ended last time without saving your work. Recover it?\n(Yes: recover it, No: discard it, Cancel: ask again next time)"},
    {61721, "Autosave failed:"},
    // The names of the history's steps, Edit > History and its first item, a pose step with its model.
    {61730, "Change Pose"},
    {61731, "Delete Frames"},
    {61732, "Insert Frames"},
    {61733, "Paste All Animations"},
    {61734, "Add Animation"},
    {61735, "Duplicate Animation"},
    {61736, "Delete Animation"},
    {61737, "Rename Model"},
    {61738, "Rename Material"},
    {61739, "Rename Animation"},
    {61740, "Delete Model"},
    {61741, "Change Last Frame"},
    {61742, "Import Model"},
    {61743, "Show/Hide Model"},
    {61744, "Edit Material"},
    {61745, "Add Model"},
    {61746, "Move Keys"},
    {61747, "Delete Keys"},
    {61748, "Paste Keys"},
    {61760, "&History"},
    {61761, "Beginning"},
    {61762, "%1: %2"},
    {61800, "Dope Sheet"},
    {61801, "Curves"},
    {61802, "All models"},
    {61803, "Click the ruler to go to a frame (drag to scrub). Click a key to select it, Shift or Ctrl to add, drag a box to select more; drag keys to move them. Delete removes them, Ctrl+C / Ctrl+V copy and paste them at the current frame. Ctrl+wheel zooms, the wheel scrolls."},
    {61804, "The selected model's channels as playback derives them. Click a key to go to its frame. The wheel zooms the values, Ctrl+wheel the frames."},
    {61805, "Frame All"},
    {61806, "Position X"},
    {61807, "Position Y"},
    {61808, "Position Z"},
    {61809, "Rotation X"},
    {61810, "Rotation Y"},
    {61811, "Rotation Z"},
    {61812, "Scale X"},
    {61813, "Scale Y"},
    {61814, "Scale Z"},
    {61815, "Select a model to see its curves."},
    {61816, "Onion skin settings"},
    {61817, "Ghosts on each side"},
    {61818, "At keys instead of frames"},
    {61819, "Of all models"},
};

// ---------------------------------------------------------------------------------------------
// Dialog templates, in dialog units

#define DEFBUTTON(id, text, x, y, w, h) {DARUDU_CTRL_DEFPUSHBUTTON, id, text, x, y, w, h, DARUDU_STYLE_GROUP}
#define BUTTON(id, text, x, y, w, h) {DARUDU_CTRL_PUSHBUTTON, id, text, x, y, w, h, 0}
#define LABEL(text, x, y, w, h) {DARUDU_CTRL_STATIC, DARUDU_ID_STATIC, text, x, y, w, h, 0}
#define EDIT(id, x, y, w, h) {DARUDU_CTRL_EDIT, id, "", x, y, w, h, DARUDU_STYLE_AUTOHSCROLL}
#define RADIO(id, text, x, y, w, h, style) {DARUDU_CTRL_RADIO, id, text, x, y, w, h, style}
#define CHECK(id, text, x, y, w, h) {DARUDU_CTRL_CHECKBOX, id, text, x, y, w, h, DARUDU_STYLE_GROUP}
#define GROUPBOX(text, x, y, w, h) {DARUDU_CTRL_GROUPBOX, DARUDU_ID_STATIC, text, x, y, w, h, 0}
#define TRACKBAR(id, x, y, w, h) {DARUDU_CTRL_TRACKBAR, id, "", x, y, w, h, 0}
#define FIRST DARUDU_STYLE_GROUP

constexpr DaruduControl kAbout[] = {
    {DARUDU_CTRL_ICON, DARUDU_ID_STATIC, "", 11, 17, 20, 20, 0},
    LABEL("Tarvio Darudu Version 2.8", 40, 10, 150, 8),
    LABEL("Copyright (C) The Tarvio Darudu developers", 40, 25, 180, 8),
    {DARUDU_CTRL_HYPERLINK, 1069, "https://www.metaseq.net/en/", 40, 42, 180, 8, 0},
    DEFBUTTON(1, "OK", 178, 76, 50, 14),
};

constexpr DaruduControl kKeyFrame[] = {
    EDIT(1009, 20, 20, 37, 15),
    LABEL("Frame", 61, 19, 40, 10),
    RADIO(1010, "Add key frame to selected model", 20, 43, 134, 18, FIRST),
    RADIO(1011, "Add key frames to all models", 20, 61, 134, 18, 0),
    RADIO(1012, "Delete key frame of selected model", 20, 79, 134, 18, 0),
    RADIO(1013, "Delete key frames of all models", 20, 97, 134, 18, 0),
    DEFBUTTON(1, "OK", 139, 7, 50, 14),
    BUTTON(2, "CANCEL", 139, 24, 50, 14),
};

constexpr DaruduControl kExport[] = {
    GROUPBOX("Animation Keys", 7, 7, 112, 65),
    RADIO(1023, "Move/Rotate/Scale", 15, 20, 98, 12, FIRST),
    RADIO(1024, "Matrix", 15, 36, 98, 12, 0),
    RADIO(1025, "Nothing", 15, 52, 98, 12, 0),
    GROUPBOX("Animation Speed", 130, 7, 81, 52),
    EDIT(1027, 138, 21, 40, 14),
    LABEL("Times Per Frame", 138, 40, 68, 10),
    GROUPBOX("Texture Quality", 7, 83, 112, 60),
    RADIO(1021, "Normal", 15, 96, 98, 12, FIRST),
    RADIO(1022, "High", 15, 111, 98, 12, 0),
    CHECK(1026, "UV Mapping", 15, 127, 98, 12),
    GROUPBOX("Scale", 130, 67, 81, 37),
    EDIT(1031, 138, 81, 40, 14),
    LABEL("Times", 182, 84, 25, 10),
    DEFBUTTON(1, "OK", 143, 167, 50, 14),
    BUTTON(2, "Cancel", 143, 184, 50, 14),
    GROUPBOX("Flash", 7, 157, 112, 48),
    RADIO(1011, "Flash CS4", 15, 171, 98, 12, FIRST),
    RADIO(1012, "Flex SDK", 15, 187, 98, 12, 0),
};

constexpr DaruduControl kDeleteFrames[] = {
    DEFBUTTON(1, "OK", 130, 7, 50, 14),
    BUTTON(2, "Cancel", 130, 24, 50, 14),
    LABEL("Delete frames from", 14, 58, 64, 10),
    LABEL("Start", 83, 43, 25, 10),
    EDIT(1040, 81, 58, 30, 14),
    LABEL("to", 119, 58, 10, 10),
    LABEL("End", 135, 43, 25, 10),
    EDIT(1041, 134, 58, 30, 14),
};

constexpr DaruduControl kInsertFrames[] = {
    DEFBUTTON(1, "OK", 130, 7, 50, 14),
    BUTTON(2, "Cancel", 130, 24, 50, 14),
    LABEL("Insert", 14, 55, 22, 10),
    EDIT(1043, 37, 53, 34, 13),
    LABEL("frames into", 75, 55, 40, 10),
    EDIT(1041, 116, 53, 34, 13),
    LABEL("frame", 153, 55, 25, 10),
};

// Two columns of rows: a label, a trackbar (0..100) and the value's edit box.
#define ROW(label, x, y, slider, box) LABEL(label, x, (y) + 2, 34, 10), TRACKBAR(slider, (x) + 36, y, 121, 12), \
                                       EDIT(box, (x) + 159, (y) - 1, 41, 14)

constexpr DaruduControl kMaterial[] = {
    DEFBUTTON(1, "OK", 378, 7, 50, 14),
    BUTTON(2, "Cancel", 378, 24, 50, 14),
    {DARUDU_CTRL_FRAME, 1055, "", 52, 23, 111, 25, 0},
    ROW("Red", 7, 71, 1047, 1048),
    ROW("Green", 7, 90, 1049, 1050),
    ROW("Blue", 7, 109, 1051, 1052),
    ROW("Alpha", 7, 130, 1053, 1054),
    ROW("Diffuse", 220, 54, 1059, 1060),
    ROW("Emissive", 220, 71, 1061, 1062),
    ROW("Specular", 220, 89, 1063, 1064),
    ROW("Power", 220, 108, 1065, 1066),
    ROW("Ambient", 220, 129, 1067, 1068),
    LABEL("Name", 14, 148, 34, 10),
    EDIT(1037, 51, 146, 163, 14),
    BUTTON(1056, "Texture", 225, 145, 36, 16),
    EDIT(1038, 265, 146, 163, 14),
};

constexpr DaruduDialog kDialogs[] = {
    {100, "About Tarvio Darudu", "Arial", 8, 235, 97, kAbout, DaruduCount(kAbout)},
    {134, "Add/Delete key frames", "Arial", 8, 199, 124, kKeyFrame, DaruduCount(kKeyFrame)},
    {154, "Export", "Arial", 8, 218, 231, kExport, DaruduCount(kExport)},
    {158, "Delete Frames", "Arial", 8, 187, 89, kDeleteFrames, DaruduCount(kDeleteFrames)},
    {159, "Insert Frames", "Arial", 8, 187, 89, kInsertFrames, DaruduCount(kInsertFrames)},
    {182, "Material", "MS Shell Dlg", 8, 435, 175, kMaterial, DaruduCount(kMaterial)},
};

}  // namespace

extern "C" DARUDU_EXPORT constinit const DaruduResourceSet darudu_resources = {
    DARUDU_RESOURCE_MAGIC,
    DARUDU_RESOURCE_VERSION,
    static_cast<int>(sizeof(DaruduResourceSet)),
    "English",
    1033,
    kMenus,
    DaruduCount(kMenus),
    kAcceleratorTables,
    DaruduCount(kAcceleratorTables),
    kToolbars,
    DaruduCount(kToolbars),
    kStrings,
    DaruduCount(kStrings),
    kDialogs,
    DaruduCount(kDialogs),
};
