// The built-in Japanese interface as a resource set, compiled into the program. It carries the
// same numbers as the English library; labels are written as the interface has always shown
// them, half-width katakana included.
#include "resources/Resources.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Menus

#define CMD(id, label) {DARUDU_MENU_COMMAND, id, label, 0, nullptr, 0}
// Same fields as CMD, in the order kind, id, label, flags, submenu, submenu count, but with the
// grayed flag set; kFileMenu uses it only for the recent-file entry, 57616, which the program
// replaces with the files themselves.
#define GRAYED(id, label) {DARUDU_MENU_COMMAND, id, label, DARUDU_MENU_GRAYED, nullptr, 0}
// A separator carries no id, label or submenu, so every other field is zero or null.
#define SEP {DARUDU_MENU_SEPARATOR, 0, nullptr, 0, nullptr, 0}
// DaruduCount takes the item array itself, so `items` must be a named array such as kFileMenu and
// not a pointer; the popup's own id is 0, since only its items are commands.
#define POPUP(label, items) {DARUDU_MENU_POPUP, 0, label, 0, items, DaruduCount(items)}

// The ids here also key the prompt strings in kStrings, and the key after the tab in a label has
// an entry with the same id in kAccelerators: Ctrl+N, for example, is {'N', CTRL, 57600}.
constexpr DaruduMenuItem kFileMenu[] = {
    CMD(57600, "新規作成(&N)\tCtrl+N"),
    CMD(57601, "開く(&O)...\tCtrl+O"),
    CMD(57603, "上書き保存(&S)\tCtrl+S"),
    CMD(57604, "名前を付けて保存(&A)...\tCtrl+A"),
    SEP,
    // Stands for the recent-file list; the program puts the files in its place.
    GRAYED(57616, "最近使ったﾌｧｲﾙ"),
    SEP,
    CMD(57665, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"),
};

// Undo and redo, 57643 and 57644, also sit on the main toolbar; the two copy and paste pairs are
// reached only from this menu.
constexpr DaruduMenuItem kEditMenu[] = {
    CMD(57643, "元に戻す(&U)\tCtrl+Z"),
    CMD(57644, "繰り返す(&R)\tCtrl+Y"),
    SEP,
    CMD(32858, "全ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝのｺﾋﾟｰ(&C)"),
    CMD(32859, "全ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝの貼付(&P)"),
    SEP,
    CMD(32902, "現在ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝｺﾋﾟｰ(&A)"),
    CMD(32904, "現在ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝ貼付(&F)"),
};

// The model item shows no key: Ctrl+M belongs to the animation mode here.
constexpr DaruduMenuItem kOperateMenu[] = {
    CMD(32803, "ﾏｳｽでｶﾒﾗを操作(&C)\tCtrl+C"),
    CMD(32804, "ﾏｳｽでﾓﾃﾞﾙを操作(&M)"),
    CMD(32832, "ﾏｳｽでｱﾆﾒｰｼｮﾝを操作(&A)\tCtrl+M"),
    SEP,
    CMD(32875, "ｶﾒﾗを左から(&L)\tF1"),
    CMD(32876, "ｶﾒﾗを上から(&T)\tF2"),
    CMD(32877, "ｶﾒﾗを前から(&F)\tF3"),
    CMD(32878, "ｶﾒﾗを右から(&R)\tShift+F1"),
    CMD(32879, "ｶﾒﾗを下から(&B)\tShift+F2"),
    CMD(32880, "ｶﾒﾗを後ろから(&K)\tShift+f3"),
    SEP,
    CMD(32897, "ｶﾒﾗをﾓﾃﾞﾙに向ける(&D)\tF4"),
};

// The three transform modes; the same ids, 32772, 32773 and 32805, make up the transform group of
// kMainButtons.
constexpr DaruduMenuItem kTransformMenu[] = {
    CMD(32772, "移動(&M)\tCtrl+V"),
    CMD(32773, "回転(&R)\tCtrl+R"),
    CMD(32805, "拡大(&E)\tCtrl+L"),
};

// Every command here except the two frame items has a button with the same id in kControlButtons,
// in a different order.
constexpr DaruduMenuItem kControlMenu[] = {
    CMD(32780, "再生(&P)\tCtrl+B"),
    CMD(32782, "停止(&S)\tCtrl+D"),
    CMD(32784, "1ﾌﾚｰﾑ進む(&N)\tCtrl+E"),
    CMD(32786, "1ﾌﾚｰﾑ戻る(&P)\tCtrl+F"),
    CMD(32785, "次のｷｰﾌﾚｰﾑ(&C)\tCtrl+G"),
    CMD(32783, "前のｷｰﾌﾚｰﾑ(&B)\tCtrl+H"),
    CMD(32779, "最初のﾌﾚｰﾑ(&F)\tCtrl+I"),
    CMD(32781, "最後のﾌﾚｰﾑ(&L)\tCtrl+J"),
    SEP,
    CMD(32795, "ｷｰﾌﾚｰﾑの追加・削除(&K)\tCtrl+K"),
    CMD(32787, "選択ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ追加(&A)\tCtrl+P"),
    CMD(32797, "全ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ追加(&Y)\tCtrl+Q"),
    CMD(32788, "選択ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ削除(&D)\tCtrl+T"),
    CMD(32793, "全ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ削除(&E)\tCtrl+U"),
    SEP,
    CMD(32819, "ﾌﾚｰﾑを挿入(&G)\tAlt+R"),
    CMD(32789, "ﾌﾚｰﾑを削除(&H)\tAlt+U"),
};

// String 32908 has no line feed, so the Hermite item has a status-bar text and no tooltip part.
constexpr DaruduMenuItem kSettingMenu[] = {
    CMD(32777, "ｽﾑｰｽﾞ･ｼｪｰﾃﾞｨﾝｸﾞ(&S)\tAlt+P"),
    CMD(32827, "ｶﾒﾗの初期化(&I)\tAlt+W"),
    CMD(32775, "背景色(&C)\tAlt+N"),
    CMD(32908, "エルミート曲線(&E)"),
    SEP,
    CMD(32828, "ﾚｼﾞｽﾄﾘの削除(&U)"),
    SEP,
    // Named after the language it switches to.
    CMD(32848, "English(&E)\tAlt+L"),
};

// Id 132 names both this item and the control toolbar in kToolbars, so the item and the toolbar it
// shows or hides share one number.
constexpr DaruduMenuItem kViewMenu[] = {
    CMD(59392, "ﾒｲﾝ ﾂｰﾙ ﾊﾞｰ(&M)\tAlt+A"),
    CMD(132, "ｺﾝﾄﾛｰﾙ ﾂｰﾙ ﾊﾞｰ(&C)\tAlt+B"),
    CMD(59393, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)\tAlt+J"),
    SEP,
    CMD(32960, "選択ﾓﾃﾞﾙに合わせる(&F)\tF"),
    CMD(32961, "全体を表示(&A)\tHome"),
    CMD(32962, "ｸﾞﾘｯﾄﾞと軸(&G)"),
    SEP,
    CMD(32950, "ｵﾆｵﾝｽｷﾝ(&O)"),
    CMD(32951, "ﾓｰｼｮﾝ ﾊﾟｽ(&P)"),
};

constexpr DaruduMenuItem kHelpMenu[] = {
    CMD(57669, "目次(&H)\tAlt+I"),
    SEP,
    CMD(32849, "Metasequoiaのﾎｰﾑﾍﾟｰｼﾞ(&M)"),
    SEP,
    CMD(57664, "Tarvio Motionのﾊﾞｰｼﾞｮﾝ情報(&A)...\tAlt+Q"),
};

// Menu 128, the menu bar: eight popups, each label with its own & mnemonic.
constexpr DaruduMenuItem kMainMenu[] = {
    POPUP("ﾌｧｲﾙ(&F)", kFileMenu),
    POPUP("編集(&E)", kEditMenu),
    POPUP("操作(&O)", kOperateMenu),
    POPUP("変形(&T)", kTransformMenu),
    POPUP("制御(&C)", kControlMenu),
    POPUP("設定(&S)", kSettingMenu),
    POPUP("表示(&V)", kViewMenu),
    POPUP("ﾍﾙﾌﾟ(&H)", kHelpMenu),
};

// No label shows a key, yet Alt+X, Alt+Delete, Alt+Z and Alt+M in kAccelerators are bound to 50000
// to 50003.
constexpr DaruduMenuItem kModelItems[] = {
    CMD(50000, "ﾓﾃﾞﾙの追加(&A)"),
    CMD(50001, "ﾓﾃﾞﾙの削除(&D)"),
    CMD(50002, "名前の変更(&R)"),
    CMD(50003, "表示/非表示(&V)"),
};
// The items wrapped in one popup, so this menu has the same two-level shape as kMainMenu.
constexpr DaruduMenuItem kModelMenu[] = {POPUP("ﾓﾃﾞﾙ", kModelItems)};

// The root item of the tree offers only adding a model, with the same id, 50000, as the first
// model item.
constexpr DaruduMenuItem kRootItems[] = {CMD(50000, "ﾓﾃﾞﾙの追加(&A)")};
// The popup's label is the program's name, as string 57344 is.
constexpr DaruduMenuItem kRootMenu[] = {POPUP("Tarvio Darudu", kRootItems)};

// Each of the four ids has a prompt string with a status-bar text and a tooltip.
constexpr DaruduMenuItem kAnimationItems[] = {
    CMD(32850, "ｱﾆﾒｰｼｮﾝの追加(&A)"),
    CMD(32851, "ｱﾆﾒｰｼｮﾝの複製(&U)"),
    CMD(32852, "ｱﾆﾒｰｼｮﾝの削除(&D)"),
    CMD(32853, "名前の変更(&R)"),
};
// One popup around the animation items, the same shape as kModelMenu.
constexpr DaruduMenuItem kAnimationMenu[] = {POPUP("ｱﾆﾒｰｼｮﾝ", kAnimationItems)};

// Colour and renaming for a material, with prompts 32861 and 32863.
constexpr DaruduMenuItem kMaterialItems[] = {
    CMD(32861, "色(&C)"),
    CMD(32863, "名前の変更(&R)"),
};
// One popup around the material items.
constexpr DaruduMenuItem kMaterialMenu[] = {POPUP("ﾏﾃﾘｱﾙ", kMaterialItems)};

// Each entry pairs a menu's resource number with its item array and count; 128 also names the
// accelerator table and the main toolbar, each kind kept in its own array.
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
// Short names for the modifier flags so the table below stays one entry to a line.
#define SHIFT DARUDU_MOD_SHIFT
// An entry with 0 in this place, such as plain F1, takes the key with no modifier at all.
#define ALT DARUDU_MOD_ALT

// Alt+G and Alt+L do what the labels of the home-page and language items say; Alt+D and Alt+K
// were once bound to commands that no longer exist and are left free.
constexpr DaruduAccelerator kAccelerators[] = {
    {'N', CTRL, 57600},
    {'O', CTRL, 57601},
    {'S', CTRL, 57603},
    {'A', CTRL, 57604},
    {'Z', CTRL, 57643},
    {'Y', CTRL, 57644},
    {'C', CTRL, 32803},
    {'M', CTRL, 32832},
    {DARUDU_KEY_F(1), 0, 32875},
    {DARUDU_KEY_F(2), 0, 32876},
    {DARUDU_KEY_F(3), 0, 32877},
    {DARUDU_KEY_F(1), SHIFT, 32878},
    {DARUDU_KEY_F(2), SHIFT, 32879},
    {DARUDU_KEY_F(3), SHIFT, 32880},
    {DARUDU_KEY_F(4), 0, 32897},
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
    // The model tree's commands, for when the tree is the active pane.
    {'X', ALT, 50000},
    {DARUDU_KEY_DELETE, ALT, 50001},
    {'Z', ALT, 50002},
    {'M', ALT, 50003},
    {DARUDU_KEY_F(6), 0, 57680},
    {DARUDU_KEY_F(6), SHIFT, 57681},
};

// The only accelerator table, under 128. Entries that share a key differ in modifier, e.g. Ctrl+R
// rotates while Alt+R inserts frames, and F6 with and without Shift gives 57680 and 57681, which
// have prompts but no menu item.
constexpr DaruduAcceleratorTable kAcceleratorTables[] = {
    {128, kAccelerators, DaruduCount(kAccelerators)},
};

// ---------------------------------------------------------------------------------------------
// Toolbars

constexpr int kMainButtons[] = {57600, 57601, 57604, 0,     57643, 57644, 0,     32803, 32804,
                                32832, 0,     32897, 0,     32772, 32773, 32805, 0,     32777};
// One caption for each slot of kMainButtons, null exactly where the button id is 0: slots 3, 6,
// 10, 12 and 16 of the 18.
constexpr const char* kMainCaptions[] = {"新規", "開く", "保存", nullptr, "Undo", "Redo",
                                         nullptr, "ｶﾒﾗ", "ﾓﾃﾞﾙ", "ｱﾆﾒ", nullptr, "中心",
                                         nullptr, "移動", "回転", "拡大", nullptr, "陰影"};
// Seventeen slots, the zeros at slots 8 and 14 dividing navigation and playback, the key commands
// and the frame commands.
constexpr int kControlButtons[] = {32779, 32783, 32786, 32782, 32780, 32784, 32785, 32781, 0,
                                   32795, 32787, 32797, 32788, 32793, 0,     32819, 32789};
// Null at slots 8 and 14, where kControlButtons holds 0; "削除" appears twice, for 32788 and for
// 32789.
constexpr const char* kControlCaptions[] = {"最初", "前ｷｰ", "前",   "停止", "再生", "次",
                                            "次ｷｰ", "最後", nullptr, "ｷｰ",  "追加", "全追",
                                            "削除", "全削", nullptr, "挿入", "削除"};
// A button added without a caption, or the reverse, stops the build here instead of shifting every
// later caption onto the wrong button.
static_assert(DaruduCount(kMainButtons) == DaruduCount(kMainCaptions));
// The same check for the control toolbar's 17 slots.
static_assert(DaruduCount(kControlButtons) == DaruduCount(kControlCaptions));

// Each toolbar gives its resource number, the same 16 and 15, its button ids, its captions and one
// count that holds for both arrays because of the checks above.
constexpr DaruduToolbar kToolbars[] = {
    {128, 16, 15, kMainButtons, kMainCaptions, DaruduCount(kMainButtons)},
    {132, 16, 15, kControlButtons, kControlCaptions, DaruduCount(kControlButtons)},
};

// ---------------------------------------------------------------------------------------------
// Strings, sorted by id. A command's prompt is the status-bar text, a line feed, the tooltip.

constexpr DaruduString kStrings[] = {
    {128, "Tarvio Darudu 2.8\n\nTarvio Darudu\nTarvio Darudu ﾌｧｲﾙ (*.trm)\n.trm\nMotion.Document\nMotion Document"},
    {129, "OLE の初期化に失敗しました。OLE ライブラリのバージョンが正しいことを確認してください。"},
    {130, "A"},
    {131, "現在のﾌﾚｰﾑ"},
    {132, "ｺﾝﾄﾛｰﾙ ﾂｰﾙ ﾊﾞｰの表示/非表示\nｺﾝﾄﾛｰﾙ ﾂｰﾙ ﾊﾞｰの表示/非表示"},
    {133, "最後のﾌﾚｰﾑ"},
    {134, "1秒間のﾌﾚｰﾑ数"},
    {135, "色"},
    {136, "ﾏﾃﾘｱﾙ名"},
    {137, "ｱﾆﾒｰｼｮﾝ名"},
    {138, "最後"},
    {139, "全てのﾌｧｲﾙ(*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.iff;*.ppm)|*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.iff;*.ppm|"},
    {140, "COLLADAフォーマットで保存"},
    {141, "daeファイルへの書き出しに失敗しました。"},
    {145, "Bacフォーマットで保存"},
    {146, "Bacファイルへの書き出しに失敗しました。"},
    {147, "ActionScriptフォーマットで保存"},
    {148, "ActionScriptファイルへの書き出しに失敗しました。"},
    {149, "Javaフォーマットで保存"},
    {150, "Javaファイルへの書き出しに失敗しました。"},
    {151, "WebGL JSフォーマットで保存"},
    {152, "JSファイルへの書き出しに失敗しました。"},
    {153, "環境設定を変更します\n環境設定"},
    {154, "Molehill ASファイルへの書き出しに失敗しました。"},
    {155, "Marevo3D javaフォーマットで保存"},
    {156, "Marevo3D javaファイルへの書き出しに失敗しました。"},
    {157, "FBXフォーマットで保存"},
    {158, "FBXファイルへの書き出しに失敗しました。"},
    {159, "TRBAフォーマットで保存"},
    {160, "TRBAファイルへの書き出しに失敗しました。"},
    {161, "WebGPU JavaScriptフォーマットで保存"},
    {162, "WebGPU JavaScriptファイルへの書き出しに失敗しました。"},
    {163, "glTFフォーマットで保存"},
    {164, "glTFファイルへの書き出しに失敗しました。"},
    {165, "glTFバイナリフォーマットで保存"},
    {166, "glTFバイナリファイルへの書き出しに失敗しました。"},
    {32772, "選択ﾓﾃﾞﾙを移動します\n移動"},
    {32773, "選択ﾓﾃﾞﾙを回転します\n回転"},
    {32774, "数値で変形します\n数値"},
    {32775, "背景色を変更します\n背景色"},
    {32777, "ｽﾑｰｽﾞ･ｼｪｰﾃﾞｨﾝｸﾞとﾌﾗｯﾄ･ｼｪｰﾃﾞｨﾝｸﾞを切り替えます\nｽﾑｰｽﾞ･ｼｪｰﾃﾞｨﾝｸﾞ"},
    {32779, "最初のﾌﾚｰﾑへ移動します\n最初のﾌﾚｰﾑ"},
    {32780, "再生します\n再生"},
    {32781, "最後のﾌﾚｰﾑへ移動します\n最後のﾌﾚｰﾑ"},
    {32782, "停止します\n停止"},
    {32783, "前のｷｰﾌﾚｰﾑへ移動します\n前のｷｰﾌﾚｰﾑ"},
    {32784, "1ﾌﾚｰﾑ進みます\n1ﾌﾚｰﾑ進む"},
    {32785, "次のｷｰﾌﾚｰﾑへ移動します\n次のｷｰﾌﾚｰﾑ"},
    {32786, "1ﾌﾚｰﾑ戻ります\n1ﾌﾚｰﾑ戻る"},
    {32787, "現在のﾌﾚｰﾑに選択ﾓﾃﾞﾙのｷｰﾌﾚｰﾑを追加します\n選択ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ追加"},
    {32788, "現在のﾌﾚｰﾑの選択ﾓﾃﾞﾙのｷｰﾌﾚｰﾑを削除します\n選択ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ削除"},
    {32789, "任意のﾌﾚｰﾑを削除します\nﾌﾚｰﾑを削除"},
    {32793, "現在のﾌﾚｰﾑの全ﾓﾃﾞﾙのｷｰﾌﾚｰﾑを削除します\n全ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ削除"},
    {32795, "任意のﾌﾚｰﾑにｷｰﾌﾚｰﾑを追加・削除します\nｷｰﾌﾚｰﾑの追加・削除"},
    {32797, "現在のﾌﾚｰﾑに全ﾓﾃﾞﾙのｷｰﾌﾚｰﾑを追加します\n全ﾓﾃﾞﾙのｷｰﾌﾚｰﾑ追加"},
    {32803, "ﾏｳｽでｶﾒﾗを操作します\nｶﾒﾗ"},
    {32804, "ﾏｳｽでﾓﾃﾞﾙを操作します\nﾓﾃﾞﾙ"},
    {32805, "選択ﾓﾃﾞﾙを拡大・縮小します\n拡大"},
    {32819, "任意のﾌﾚｰﾑの後ろにﾌﾚｰﾑを挿入します\nﾌﾚｰﾑを挿入"},
    {32827, "ｶﾒﾗを初期位置に戻します\nｶﾒﾗの初期化"},
    {32828, "ﾌｧｲﾙの関連付けを削除します\nﾚｼﾞｽﾄﾘの削除"},
    {32832, "ﾏｳｽで選択ﾓﾃﾞﾙのｱﾆﾒｰｼｮﾝを操作します\nｱﾆﾒｰｼｮﾝ"},
    {32848, "英語の表示に切り替えます\nEnglish"},
    {32849, "Metasequoiaのﾎｰﾑﾍﾟｰｼﾞを開きます\nMetasequoiaのﾎｰﾑﾍﾟｰｼﾞ"},
    {32850, "ｱﾆﾒｰｼｮﾝを追加します\nｱﾆﾒｰｼｮﾝの追加"},
    {32851, "現在のｱﾆﾒｰｼｮﾝを複製します\nｱﾆﾒｰｼｮﾝの複製"},
    {32852, "現在のｱﾆﾒｰｼｮﾝを削除します\nｱﾆﾒｰｼｮﾝの削除"},
    {32853, "現在のｱﾆﾒｰｼｮﾝの名前を変更します\n名前の変更"},
    {32858, "選択ﾓﾃﾞﾙの全ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝをｺﾋﾟｰします\n全ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝのｺﾋﾟｰ"},
    {32859, "選択ﾓﾃﾞﾙに全ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝを貼り付けます\n全ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝの貼付"},
    {32861, "選択ﾏﾃﾘｱﾙの色を変更します\n色"},
    {32863, "選択ﾏﾃﾘｱﾙの名前を変更します\n名前の変更"},
    {32875, "ｶﾒﾗを左から向けます\n左から"},
    {32876, "ｶﾒﾗを上から向けます\n上から"},
    {32877, "ｶﾒﾗを前から向けます\n前から"},
    {32878, "ｶﾒﾗを右から向けます\n右から"},
    {32879, "ｶﾒﾗを下から向けます\n下から"},
    {32880, "ｶﾒﾗを後ろから向けます\n後ろから"},
    {32897, "ｶﾒﾗを選択ﾓﾃﾞﾙに向けます\nｶﾒﾗをﾓﾃﾞﾙに向ける"},
    {32902, "現在ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝをｺﾋﾟｰします\n現在ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝｺﾋﾟｰ"},
    {32904, "現在ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝを貼り付けます\n現在ﾌﾚｰﾑのｱﾆﾒｰｼｮﾝ貼付"},
    {32908, "線形補間とｴﾙﾐｰﾄ曲線を切り替えます"},
    {32950, "選択したﾓﾃﾞﾙの前後のﾌﾚｰﾑの姿を半透明で表示します\nｵﾆｵﾝｽｷﾝ"},
    {32951, "選択したﾓﾃﾞﾙの回転の中心がｱﾆﾒｰｼｮﾝ中に通る道筋を表示します\nﾓｰｼｮﾝ ﾊﾟｽ"},
    {32960, "選択ﾓﾃﾞﾙが画面に収まるようにｶﾒﾗを動かします\n選択ﾓﾃﾞﾙに合わせる"},
    {32961, "全ﾓﾃﾞﾙが画面に収まるようにｶﾒﾗを動かします\n全体を表示"},
    {32962, "ｸﾞﾘｯﾄﾞと軸の表示/非表示\nｸﾞﾘｯﾄﾞと軸"},
    {40000, "Same name exists!"},
    {40001, "新しい最後のﾌﾚｰﾑより後ろのｷｰﾌﾚｰﾑが削除され、元に戻す履歴も消去されます。ｱﾆﾒｰｼｮﾝを短くしますか?"},
    {40002, "最後のﾌﾚｰﾑには0以上の整数を入力してください。"},
    {40003, "この種類のﾌｧｲﾙは開けません:\n%1"},
    {40004, "次のﾃｸｽﾁｬﾌｧｲﾙが見つからないか、対応していない形式です:\n%1"},
    {50000, "Metasequoiaﾌｧｲﾙからﾓﾃﾞﾙを追加します\nﾓﾃﾞﾙの追加"},
    {50001, "選択ﾓﾃﾞﾙを削除します\nﾓﾃﾞﾙの削除"},
    {50002, "選択ﾓﾃﾞﾙの名前を変更します\n名前の変更"},
    {50003, "選択ﾓﾃﾞﾙの表示/非表示を切り替えます\n表示/非表示"},
    {57344, "Tarvio Darudu"},
    {57345, "ﾚﾃﾞｨ"},
    {57600, "新規にﾌｧｲﾙを作成します\n新規ﾌｧｲﾙ"},
    {57601, "既存のﾌｧｲﾙを開きます\n開く"},
    {57603, "ﾌｧｲﾙを上書き保存します\n上書き保存"},
    {57604, "ﾌｧｲﾙに名前を付けて保存、または書き出しをします\n名前を付けて保存"},
    {57616, "指定のﾌｧｲﾙを開きます"},
    {57617, "指定のﾌｧｲﾙを開きます"},
    {57618, "指定のﾌｧｲﾙを開きます"},
    {57619, "指定のﾌｧｲﾙを開きます"},
    {57643, "直前に行った動作を元に戻します\n元に戻す"},
    {57644, "取り消した操作をやり直します\n繰り返す"},
    {57664, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝ、著作権を表示します\nﾊﾞｰｼﾞｮﾝ情報"},
    {57665, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示します\n終了"},
    {57669, "ﾍﾙﾌﾟの目次を開きます\n目次"},
    {57680, "次のｳｨﾝﾄﾞｳ ｳｨﾝﾄﾞｳに切り替えます\n次のﾍﾟｲﾝ"},
    {57681, "前のｳｨﾝﾄﾞｳ ｳｨﾝﾄﾞｳに切り替えます\n前のﾍﾟｲﾝ"},
    {59136, "EXT"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59140, "OVR"},
    {59141, "REC"},
    {59142, "ｶﾅ"},
    {59143, "FPS 30.000000"},
    {59392, "ﾂｰﾙ ﾊﾞｰの表示/非表示\nﾂｰﾙ ﾊﾞｰの表示/非表示"},
    {59393, "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示/非表示"},
    {61204, "このﾋﾞﾃﾞｵｶｰﾄﾞでは DirectX9 を使えません！！"},
    {61205, "全てのﾌｧｲﾙ(*.trm;*.mqo;*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.trm;*.mqo;*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|Tarvio Darudu ﾌｧｲﾙ(*.trm)|*.trm|Metasequoia ﾌｧｲﾙ(*.mqo)|*.mqo|他のﾓﾃﾞﾗｰのﾓﾃﾞﾙ(*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|"},
    {61206,
     "Tarvio Darudu ﾌｧｲﾙ(*.trm)|*.trm|Metasequoia ｱﾆﾒｰｼｮﾝ ﾌｧｲﾙ(*.mqa)|*.mqa|ActionScript ﾌｧｲﾙ(*.as)|*.as|"
     "Collada ﾌｧｲﾙ(*.dae)|*.dae|DirectX ﾌｧｲﾙ(*.x)|*.x|iｱﾌﾟﾘ ﾌｧｲﾙ(*.bac)|*.bac|Java ﾌｧｲﾙ(*.java)|*.java|"
     "WebGL ﾌｧｲﾙ(*.js)|*.js|Stage3D ﾌｧｲﾙ(*.as)|*.as|Marevo3D ﾌｧｲﾙ(*.java)|*.java|FBX ﾌｧｲﾙ(*.fbx)|*.fbx|"
     "TarvioBoneAnimation ﾌｧｲﾙ(*.trba)|*.trba|WebGPU ﾌｧｲﾙ(*.js)|*.js|glTF ﾌｧｲﾙ(*.gltf)|*.gltf|"
     "glTF ﾊﾞｲﾅﾘ ﾌｧｲﾙ(*.glb)|*.glb|"},
    {61209, "Xフォーマットで保存"},
    {61210, "Xファイルへの書き出しに失敗しました。"},
    {61211, "https://www.metaseq.net/"},
    {61212, "テクスチャファイルが見つからないか、対応していない形式です！"},
    {61213, "Metasequoia ﾌｧｲﾙ(*.mqo)|*.mqo|他のﾓﾃﾞﾗｰのﾓﾃﾞﾙ(*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|"},
    {61221, "モデルを選択してください！"},
    {61222, "レジストリを削除しました。"},
    {61224, "Metasequoiaフォーマットで保存"},
    {61225, "MQAフォーマットで保存"},
    {61226, "MQAファイルへの書き出しに失敗しました。"},
    {61227, "Molehill ASフォーマットで保存"},
    {61440, "無題"},
    {61697, "ドキュメントを開くことができませんでした。"},
    {61698, "ドキュメントを保存できませんでした。"},
    {61699, "%1 への変更を保存しますか?"},
    {61700, "空のドキュメントの作成に失敗しました。"},
    {61712, "整数を入力してください。"},
    {61713, "数値を入力してください。"},
    {61720, "前回、作業を保存しないまま終了しました。復元しますか?\n(はい: 復元する / いいえ: 破棄する / キャンセル: 次回もう一度たずねる)"},
    {61721, "自動保存できませんでした:"},
    // The names of the history's steps, Edit > History and its first item, a pose step with its model.
    {61730, "ポーズの変更"},
    {61731, "フレームの削除"},
    {61732, "フレームの挿入"},
    {61733, "全フレームのアニメーションの貼り付け"},
    {61734, "アニメーションの追加"},
    {61735, "アニメーションの複製"},
    {61736, "アニメーションの削除"},
    {61737, "モデル名の変更"},
    {61738, "マテリアル名の変更"},
    {61739, "アニメーション名の変更"},
    {61740, "モデルの削除"},
    {61741, "最後のフレームの変更"},
    {61742, "モデルの読み込み"},
    {61743, "モデルの表示・非表示"},
    {61744, "マテリアルの編集"},
    {61745, "モデルの追加"},
    {61746, "キーの移動"},
    {61747, "キーの削除"},
    {61748, "キーの貼り付け"},
    {61760, "履歴(&H)"},
    {61761, "最初の状態"},
    {61762, "%1（%2）"},
    {61800, "ドープシート"},
    {61801, "カーブ"},
    {61802, "全モデル"},
    {61803, "ルーラーをクリックするとそのフレームへ移動します（ドラッグで連続移動）。キーをクリックで選択、Shift か Ctrl で追加、枠をドラッグして複数選択、キーをドラッグで移動します。Delete で削除、Ctrl+C / Ctrl+V で現在のフレームへコピー・貼り付け。Ctrl+ホイールで拡大縮小、ホイールでスクロールします。"},
    {61804, "選択したモデルの各チャンネルを再生と同じ補間で表示します。キーをクリックするとそのフレームへ移動します。ホイールで値の拡大縮小、Ctrl+ホイールでフレームの拡大縮小。"},
    {61805, "全体表示"},
    {61806, "位置 X"},
    {61807, "位置 Y"},
    {61808, "位置 Z"},
    {61809, "回転 X"},
    {61810, "回転 Y"},
    {61811, "回転 Z"},
    {61812, "拡大 X"},
    {61813, "拡大 Y"},
    {61814, "拡大 Z"},
    {61815, "モデルを選択するとカーブが表示されます。"},
    {61816, "オニオンスキンの設定"},
    {61817, "前後に表示する数"},
    {61818, "フレームではなくキーの位置に表示"},
    {61819, "全モデルを表示"},
};

// ---------------------------------------------------------------------------------------------
// Dialog templates, in dialog units. The frame boxes take digits only in these layouts.

#define DEFBUTTON(id, text, x, y, w, h) {DARUDU_CTRL_DEFPUSHBUTTON, id, text, x, y, w, h, DARUDU_STYLE_GROUP}
// A plain push button; DEFBUTTON differs only in kind and in starting a group.
#define BUTTON(id, text, x, y, w, h) {DARUDU_CTRL_PUSHBUTTON, id, text, x, y, w, h, 0}
// Every plain label gets the shared static id, so CSliderView does not enter it in its control map
// and nothing can look it up to change it.
#define LABEL(text, x, y, w, h) {DARUDU_CTRL_STATIC, DARUDU_ID_STATIC, text, x, y, w, h, 0}
// A label with its own id, which the pane can find: 1044 to 1046 get their texts from SetLabels.
#define LABEL_ID(id, text, x, y, w, h) {DARUDU_CTRL_STATIC, id, text, x, y, w, h, 0}
// Edits start empty and scroll sideways as the text grows past their width.
#define EDIT(id, x, y, w, h) {DARUDU_CTRL_EDIT, id, "", x, y, w, h, DARUDU_STYLE_AUTOHSCROLL}
// The same edit with the digits style added as well; every frame box of these dialogs uses it.
#define DIGITS(id, x, y, w, h) \
    {DARUDU_CTRL_EDIT, id, "", x, y, w, h, DARUDU_STYLE_AUTOHSCROLL | DARUDU_STYLE_DIGITS}
// The style is left to the caller so only the first radio of a group passes FIRST and the rest
// pass 0.
#define RADIO(id, text, x, y, w, h, style) {DARUDU_CTRL_RADIO, id, text, x, y, w, h, style}
// A check box always starts a group of its own, so one placed after radios does not join them.
#define CHECK(id, text, x, y, w, h) {DARUDU_CTRL_CHECKBOX, id, text, x, y, w, h, DARUDU_STYLE_GROUP}
// A frame with a caption around other controls; like plain labels it takes the static id.
#define GROUPBOX(text, x, y, w, h) {DARUDU_CTRL_GROUPBOX, DARUDU_ID_STATIC, text, x, y, w, h, 0}
// A slider with no text; CSliderView makes a CFrameSlider from a control of this kind.
#define TRACKBAR(id, x, y, w, h) {DARUDU_CTRL_TRACKBAR, id, "", x, y, w, h, 0}
// Marks the first radio of a group, e.g. 1010 in kKeyFrame.
#define FIRST DARUDU_STYLE_GROUP

// The font of every dialog in kDialogs, each at size 9.
#define JA_FONT "MS UI Gothic"

// The about box: an icon, two labels, a hyperlink with its own id 1069 and the default OK button,
// id 1.
constexpr DaruduControl kAbout[] = {
    {DARUDU_CTRL_ICON, DARUDU_ID_STATIC, "", 11, 17, 20, 20, 0},
    LABEL("Tarvio Darudu Version 2.8", 40, 10, 150, 8),
    LABEL("Copyright (C) The Tarvio Darudu developers", 40, 25, 180, 8),
    {DARUDU_CTRL_HYPERLINK, 1069, "https://www.metaseq.net/", 40, 42, 180, 8, 0},
    DEFBUTTON(1, "OK", 178, 76, 50, 14),
};

// The control pane under the 3D view. Only this set has it: the pane is always built from the
// built-in layout, and only its three frame labels follow the language (strings 131, 133, 134).
constexpr DaruduControl kControlPane[] = {
    {DARUDU_CTRL_CHECKBOX, 1020, "X", 7, 7, 20, 10, DARUDU_STYLE_GROUP},
    EDIT(1003, 30, 5, 60, 14),
    {DARUDU_CTRL_CHECKBOX, 1021, "Y", 7, 23, 20, 10, DARUDU_STYLE_GROUP},
    EDIT(1004, 30, 21, 60, 14),
    {DARUDU_CTRL_CHECKBOX, 1022, "Z", 7, 39, 20, 10, DARUDU_STYLE_GROUP},
    EDIT(1005, 30, 37, 60, 14),
    LABEL_ID(1044, "現在のﾌﾚｰﾑ", 105, 7, 65, 10),
    DIGITS(1006, 175, 5, 40, 14),
    LABEL_ID(1045, "最後のﾌﾚｰﾑ", 105, 23, 65, 10),
    DIGITS(1008, 175, 21, 40, 14),
    LABEL_ID(1046, "1秒間のﾌﾚｰﾑ数", 105, 39, 65, 10),
    {DARUDU_CTRL_COMBOBOX, 1012, "1\n5\n10\n15\n30\n60\n100\n1000", 175, 37, 48, 100, 0},
    {DARUDU_CTRL_TRACKBAR, 1001, "", 7, 58, 400, 24, DARUDU_STYLE_TICKS_TOP},
};

// The frame box 1009 and four radios, 1010 to 1013, of which 1010 begins the group; OK is 1 and
// Cancel 2.
constexpr DaruduControl kKeyFrame[] = {
    DIGITS(1009, 20, 20, 37, 15),
    LABEL("ﾌﾚｰﾑ", 61, 19, 40, 10),
    RADIO(1010, "選択ﾓﾃﾞﾙにｷｰﾌﾚｰﾑを追加", 20, 43, 134, 18, FIRST),
    RADIO(1011, "全ﾓﾃﾞﾙにｷｰﾌﾚｰﾑを追加", 20, 61, 134, 18, 0),
    RADIO(1012, "選択ﾓﾃﾞﾙのｷｰﾌﾚｰﾑを削除", 20, 79, 134, 18, 0),
    RADIO(1013, "全ﾓﾃﾞﾙのｷｰﾌﾚｰﾑを削除", 20, 97, 134, 18, 0),
    DEFBUTTON(1, "OK", 139, 7, 50, 14),
    BUTTON(2, "ｷｬﾝｾﾙ", 139, 24, 50, 14),
};

// Three radio groups, each begun by FIRST: 1023 to 1025, then 1021 and 1022, then 1011 and 1012;
// the UV check box 1026 between them starts its own group.
constexpr DaruduControl kExport[] = {
    GROUPBOX("ｱﾆﾒｰｼｮﾝ ｷｰ", 7, 7, 112, 65),
    RADIO(1023, "移動/回転/拡大", 15, 20, 98, 12, FIRST),
    RADIO(1024, "行列", 15, 36, 98, 12, 0),
    RADIO(1025, "なし", 15, 52, 98, 12, 0),
    GROUPBOX("ｱﾆﾒｰｼｮﾝ速度", 130, 7, 81, 52),
    EDIT(1027, 138, 21, 40, 14),
    LABEL("倍 (1ﾌﾚｰﾑあたり)", 138, 40, 68, 10),
    GROUPBOX("ﾃｸｽﾁｬ品質", 7, 83, 112, 60),
    RADIO(1021, "標準", 15, 96, 98, 12, FIRST),
    RADIO(1022, "高品質", 15, 111, 98, 12, 0),
    CHECK(1026, "UVﾏｯﾋﾟﾝｸﾞ", 15, 127, 98, 12),
    GROUPBOX("拡大率", 130, 67, 81, 37),
    EDIT(1031, 138, 81, 40, 14),
    LABEL("倍", 182, 84, 25, 10),
    DEFBUTTON(1, "OK", 143, 167, 50, 14),
    BUTTON(2, "ｷｬﾝｾﾙ", 143, 184, 50, 14),
    GROUPBOX("Flash", 7, 157, 112, 48),
    RADIO(1011, "Flash CS4", 15, 171, 98, 12, FIRST),
    RADIO(1012, "Flex SDK", 15, 187, 98, 12, 0),
};

// Two digit boxes, the first frame 1040 and the last 1041, each with its label above it.
constexpr DaruduControl kDeleteFrames[] = {
    DEFBUTTON(1, "OK", 130, 7, 50, 14),
    BUTTON(2, "ｷｬﾝｾﾙ", 130, 24, 50, 14),
    LABEL("削除するﾌﾚｰﾑ", 14, 58, 64, 10),
    LABEL("開始", 83, 43, 25, 10),
    DIGITS(1040, 81, 58, 30, 14),
    LABEL("～", 119, 58, 10, 10),
    LABEL("終了", 135, 43, 25, 10),
    DIGITS(1041, 134, 58, 30, 14),
};

// Japanese puts the frame first: after frame [1041] add [1043] frames, on two lines.
constexpr DaruduControl kInsertFrames[] = {
    DEFBUTTON(1, "OK", 130, 7, 50, 14),
    BUTTON(2, "ｷｬﾝｾﾙ", 130, 24, 50, 14),
    DIGITS(1041, 14, 40, 34, 13),
    LABEL("ﾌﾚｰﾑ目の後ろに", 52, 42, 70, 10),
    DIGITS(1043, 14, 60, 34, 13),
    LABEL("ﾌﾚｰﾑ追加", 52, 62, 70, 10),
};

// One labelled slider row. For ROW("赤", 7, 71, 1047, 1048): the label sits at (7, 73), 2 units
// lower to line up with the slider at (43, 71), which is 121 wide and so ends at 164; the box
// starts 2 units later at (166, 70).
#define ROW(label, x, y, slider, box) LABEL(label, x, (y) + 2, 34, 10), TRACKBAR(slider, (x) + 36, y, 121, 12), \
                                       EDIT(box, (x) + 159, (y) - 1, 41, 14)

// Nine rows in two columns, each box id one above its slider's (1047 and 1048 up to 1067 and
// 1068), plus the colour frame 1055, the name box 1037 and the texture button 1056 beside its box
// 1038.
constexpr DaruduControl kMaterial[] = {
    DEFBUTTON(1, "OK", 378, 7, 50, 14),
    BUTTON(2, "ｷｬﾝｾﾙ", 378, 24, 50, 14),
    {DARUDU_CTRL_FRAME, 1055, "", 52, 23, 111, 25, 0},
    ROW("赤", 7, 71, 1047, 1048),
    ROW("緑", 7, 90, 1049, 1050),
    ROW("青", 7, 109, 1051, 1052),
    ROW("不透明度", 7, 130, 1053, 1054),
    ROW("拡散光", 220, 54, 1059, 1060),
    ROW("自己照明", 220, 71, 1061, 1062),
    ROW("反射光", 220, 89, 1063, 1064),
    ROW("反射の強さ", 220, 108, 1065, 1066),
    ROW("周囲光", 220, 129, 1067, 1068),
    LABEL("名前", 14, 148, 34, 10),
    EDIT(1037, 51, 146, 163, 14),
    BUTTON(1056, "ﾃｸｽﾁｬ", 225, 145, 36, 16),
    EDIT(1038, 265, 146, 163, 14),
};

// Each dialog gives its number, title, font, size, width and height in dialog units, and its
// controls. CSliderView reads dialog 130 by number, turns the rate combo box's text into one list
// item per line feed (eight rates, 1 to 1000) and lays the controls out by grid, not by these
// places.
constexpr DaruduDialog kDialogs[] = {
    {100, "Tarvio Motionのﾊﾞｰｼﾞｮﾝ情報", JA_FONT, 9, 235, 97, kAbout, DaruduCount(kAbout)},
    {130, "", JA_FONT, 9, 420, 90, kControlPane, DaruduCount(kControlPane)},
    {134, "ｷｰﾌﾚｰﾑの追加・削除", JA_FONT, 9, 199, 124, kKeyFrame, DaruduCount(kKeyFrame)},
    {154, "書き出し", JA_FONT, 9, 218, 231, kExport, DaruduCount(kExport)},
    {158, "ﾌﾚｰﾑを削除", JA_FONT, 9, 187, 89, kDeleteFrames, DaruduCount(kDeleteFrames)},
    {159, "ﾌﾚｰﾑを挿入", JA_FONT, 9, 187, 89, kInsertFrames, DaruduCount(kInsertFrames)},
    {182, "ﾏﾃﾘｱﾙ", JA_FONT, 9, 435, 175, kMaterial, DaruduCount(kMaterial)},
};

// The header a reader checks first: the magic value, the version and the struct's size as
// compiled; constinit makes the set constant-initialized, so it is complete before any dynamic
// initializer can ask for it.
constinit const DaruduResourceSet kJapanese = {
    DARUDU_RESOURCE_MAGIC,
    DARUDU_RESOURCE_VERSION,
    static_cast<int>(sizeof(DaruduResourceSet)),
    "Japanese",
    1041,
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

}  // namespace

// The set has static storage, so the reference stays valid for the whole run; CSliderView takes
// form 130 from here whatever language is shown, and its three frame labels are changed afterwards
// by SetLabels.
const DaruduResourceSet& BuiltinResources() { return kJapanese; }
