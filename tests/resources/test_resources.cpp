// The two resource sets: the built-in Japanese one and English.so. They must name the same
// commands, only commands something in the program carries out, and the texts the core
// relies on; the library must be loadable data and nothing more.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "export/Dispatch.h"
#include "document/DlgSave.h"
#include "resources/Resources.h"
#include "document/DocHost.h"
#include "document/Document.h"
#include "document/History.h"
#include "scene/Host.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

// The built-in set is compiled into the program, so unlike English() it has no load step that can
// fail.
const DaruduResourceSet& Japanese() { return BuiltinResources(); }

// The English set, loaded once for all tests from the library the build made.
const DaruduResourceSet& English() {
    // Function-local statics: the lambda below runs once per test process, so the library is
    // opened a single time and every later call reuses it.
    static CResourceLibrary library;
    static bool loaded = [] {
        std::string error;
        bool ok = library.LoadFile(DARUDU_ENGLISH_LIB, &error);
        // ADD_FAILURE records the loader's own error text once, in whichever test first asks for
        // the English set.
        if (!ok) ADD_FAILURE() << error;
        return ok;
    }();
    // Each later caller throws instead of dereferencing a null set; gtest reports the uncaught
    // exception as a failure of that test.
    if (!loaded) throw std::runtime_error("English.so did not load");
    return *library.Set();
}

// Holds an accessor rather than a reference, so the English library is loaded only when a test
// first calls get() on it.
struct Sets {
    const char* name;
    const DaruduResourceSet& (*get)();
};
const Sets kBothSets[] = {{"Japanese", &Japanese}, {"English", &English}};

// Depth-first, in item order, recursing into popups; separators contribute nothing and duplicates
// are kept. Order matters because callers compare the vectors with EXPECT_EQ, so a moved item
// between two sets shows as a difference.
void CollectMenuCommands(const DaruduMenuItem* items, int count, std::vector<int>& out) {
    for (int i = 0; i < count; ++i) {
        if (items[i].kind == DARUDU_MENU_COMMAND) out.push_back(items[i].command);
        if (items[i].kind == DARUDU_MENU_POPUP) CollectMenuCommands(items[i].items, items[i].itemCount, out);
    }
}

std::vector<int> MenuCommands(const DaruduResourceSet& set, int menuId) {
    std::vector<int> out;
    // A missing menu yields an empty list rather than a failure; HoldEveryTableWithUniqueSortedIds
    // checks separately that each menu exists.
    if (const DaruduMenu* menu = FindMenu(set, menuId)) CollectMenuCommands(menu->items, menu->itemCount, out);
    return out;
}

std::vector<int> ToolbarCommands(const DaruduResourceSet& set, int id) {
    const DaruduToolbar* bar = FindToolbar(set, id);
    // Copies the buttons as stored, zero entries included; AllCommands drops the zeros and
    // ToolbarCaptions checks that they carry no caption.
    return bar ? std::vector<int>(bar->buttons, bar->buttons + bar->buttonCount) : std::vector<int>{};
}

using KeyBinding = std::pair<int, int>;  // key, modifiers
std::map<KeyBinding, int> Accelerators(const DaruduResourceSet& set) {
    std::map<KeyBinding, int> out;
    // Only accelerator table 128 is read; when it is missing, the loop condition yields an empty
    // map.
    const DaruduAcceleratorTable* table = FindAccelerators(set, 128);
    for (int i = 0; table && i < table->entryCount; ++i) {
        const DaruduAccelerator& a = table->entries[i];
        // emplace keeps the first binding and reports false for a repeated key/modifier pair, so a
        // doubly bound key fails here while the map still holds one command for it.
        EXPECT_TRUE(out.emplace(KeyBinding{a.key, a.modifiers}, a.command).second)
            << set.language << ": key " << a.key << "/" << a.modifiers << " bound twice";
    }
    return out;
}

// Every command a menu item, toolbar button or key of either set issues.
std::set<int> AllCommands(const DaruduResourceSet& set) {
    // A set, so a command reached through a menu, a button and a key counts once.
    std::set<int> out;
    for (int menu : {128, 135, 138, 176, 180})
        for (int c : MenuCommands(set, menu)) out.insert(c);
    for (int bar : {128, 132})
        for (int c : ToolbarCommands(set, bar))
            if (c != 0) out.insert(c);
    for (const auto& [key, command] : Accelerators(set)) out.insert(command);
    return out;
}

// Commands that the document does not route, and who carries them out.
const std::map<int, const char*> kHandledOutsideDocument = {
    // The main window: the control-toolbar toggle, the framework's toolbar and status-bar
    // toggles, the six camera presets and the next/previous pane keys.
    {132, "main window"}, {59392, "main window"}, {59393, "main window"},
    {32875, "main window"}, {32876, "main window"}, {32877, "main window"},
    {32878, "main window"}, {32879, "main window"}, {32880, "main window"},
    {57680, "main window"}, {57681, "main window"},
    // The 3D view through the main window: frame selected, frame all, grid and axes.
    {32960, "3D view"}, {32961, "3D view"}, {32962, "3D view"},
    // The 3D view's onion skin and motion path toggles.
    {32950, "main window"}, {32951, "main window"},
    // The application: exit, the recent files, language, help, home page, About, unregister.
    {57665, "application"}, {57616, "application"}, {32848, "application"}, {57669, "application"},
    {32849, "application"}, {57664, "application"}, {32828, "application"},
    // The model tree (CHierarchyLogic), the animation list (CAnimListLogic) and the material
    // list with its colour and rename items.
    {50000, "model tree"}, {50001, "model tree"}, {50002, "model tree"}, {50003, "model tree"},
    {32850, "animation list"}, {32851, "animation list"}, {32852, "animation list"},
    {32853, "animation list"}, {32861, "material list"}, {32863, "material list"},
};

class NullHost : public CSilentDocHost {
public:
    // Cancel answers every yes/no/cancel question, so any prompt the document raises declines
    // rather than goes ahead.
    std::string ProgramFolder() override { return "/"; }
    Answer AskYesNoCancel(int, const std::string&) override { return Answer::kCancel; }
};

// The label/pattern pairs of a file-dialog filter; empty when it is not well formed (every
// part non-empty, ending with "|").
std::vector<std::pair<std::string, std::string>> FilterPairs(const char* text) {
    // Example: "A|*.a|B|*.b|" splits into A, *.a, B, *.b and gives (A,*.a),(B,*.b). "A|*.a" lacks
    // the closing bar and "A||" has an empty pattern; both give an empty list, as does a null
    // text.
    std::vector<std::string> parts;
    std::string s = text ? text : "";
    if (s.empty() || s.back() != '|') return {};
    size_t start = 0;
    // Each bar closes one part; because the text ends with a bar, nothing is left over after the
    // last one.
    for (size_t bar; (bar = s.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(s.substr(start, bar - start));
    // An odd count means a label without its pattern.
    if (parts.size() % 2 != 0) return {};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < parts.size(); i += 2) {
        if (parts[i].empty() || parts[i + 1].empty()) return {};
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

std::string RunTool(const std::string& command) {
    std::string out;
    // Standard error is discarded so that tool warnings never reach the parsed output.
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // A non-zero exit status, including the shell's status for a command it cannot find, gives
        // a marker distinct from empty output. If popen itself fails, the result is empty instead.
        if (pclose(pipe) != 0) return "<failed>";
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The library

TEST(EnglishLibrary, LoadsAsAResourceSetOfOurs) {
    CResourceLibrary library;
    std::string error;
    // Load takes the folder that holds the library, while LoadFile below takes the full path to
    // it.
    ASSERT_TRUE(library.Load(fs::path(DARUDU_ENGLISH_LIB).parent_path().string(), &error)) << error;
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_STREQ(library.Set()->language, "English");
    EXPECT_EQ(library.Set()->languageId, 1033);
    // After Release the set pointer is null, so code must not keep tables from a released library.
    library.Release();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Set(), nullptr);
    // Loaded anew on every switch to English.
    EXPECT_TRUE(library.LoadFile(DARUDU_ENGLISH_LIB, &error)) << error;
}

TEST(EnglishLibrary, RefusesMissingAndForeignFiles) {
    // The process id in the name keeps concurrent test runs from sharing the folder.
    const fs::path dir = fs::temp_directory_path() / ("darudu_res_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A file with the library's name but text contents; the loader must reject it with the same
    // wording it uses for a missing path.
    std::ofstream(dir / "English.so") << "not a shared library";
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {(dir / "missing" / "English.so").string(), "cannot load"},
        {(dir / "English.so").string(), "cannot load"},
    };
    for (const Case& c : cases) {
        CResourceLibrary library;
        std::string error;
        EXPECT_FALSE(library.LoadFile(c.path, &error)) << c.path;
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Removes the temporary folder and the fake library inside it.
    fs::remove_all(dir);
}

TEST(EnglishLibrary, ValidationRefusesSetsOfAnotherKindOrVersion) {
    // A copy of the set header: the table pointers still point into the loaded library, and only
    // the fields changed below differ.
    DaruduResourceSet set = English();
    std::string error;
    EXPECT_TRUE(IsUsableResourceSet(&set, &error)) << error;
    DaruduResourceSet wrongMagic = set;
    // XOR with 1 always yields a value different from the original magic.
    wrongMagic.magic ^= 1;
    DaruduResourceSet wrongVersion = set;
    wrongVersion.version += 1;
    DaruduResourceSet missingTable = set;
    missingTable.strings = nullptr;
    // Each bad set changes one field, so each refusal pins one check of IsUsableResourceSet; a
    // null set is refused too.
    for (const DaruduResourceSet* bad : {&wrongMagic, &wrongVersion, &missingTable}) {
        EXPECT_FALSE(IsUsableResourceSet(bad, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(IsUsableResourceSet(nullptr, &error));
}

// One exported data symbol, nothing it needs from anywhere, nothing run on loading.
TEST(EnglishLibrary, ExportsOnlyTheSetAndHoldsNoCode) {
    const std::string lib = DARUDU_ENGLISH_LIB;
    // nm -D lists the dynamic symbol table; with --defined-only it shows what the library offers.
    const std::string defined = RunTool("nm -D --defined-only '" + lib + "'");
    // A failed or silent nm skips the test rather than failing it, since the tool may be absent
    // from the build machine.
    if (defined == "<failed>" || defined.empty()) GTEST_SKIP() << "nm is not available";
    std::vector<std::string> symbols;
    // Splits the output into lines; a last line without a newline is handled by clamping end to
    // the size.
    for (size_t start = 0, end; start < defined.size(); start = end + 1) {
        end = defined.find('\n', start);
        if (end == std::string::npos) end = defined.size();
        const std::string line = defined.substr(start, end - start);
        if (!line.empty()) symbols.push_back(line);
    }
    ASSERT_EQ(symbols.size(), 1u) << defined;
    // Type letter D marks an initialised data symbol, so the set's symbol is data and not a
    // function.
    EXPECT_NE(symbols[0].find(" D darudu_resources"), std::string::npos) << symbols[0];  // data, not text
    // Empty output means the library takes no symbol from any other library.
    EXPECT_EQ(RunTool("nm -D --undefined-only '" + lib + "'"), "");

    const std::string dynamic = RunTool("readelf -dW '" + lib + "'");
    if (dynamic == "<failed>") GTEST_SKIP() << "readelf is not available";
    // No NEEDED entries means no dependencies; no INIT, FINI or their arrays means nothing runs on
    // loading or unloading; no TEXTREL means no code relocations.
    for (const char* tag : {"(NEEDED)", "(INIT)", "(FINI)", "(INIT_ARRAY)", "(FINI_ARRAY)", "(TEXTREL)"})
        EXPECT_EQ(dynamic.find(tag), std::string::npos) << tag << " in\n" << dynamic;
    const std::string sections = RunTool("readelf -SW '" + lib + "'");
    // The spaces around the name match the section named exactly .text and not longer names that
    // begin with it.
    EXPECT_EQ(sections.find(" .text "), std::string::npos) << sections;
}

// ---------------------------------------------------------------------------------------------
// Shape of both sets

TEST(ResourceSets, HoldEveryTableWithUniqueSortedIds) {
    for (const Sets& s : kBothSets) {
        SCOPED_TRACE(s.name);
        const DaruduResourceSet& set = s.get();
        std::string error;
        EXPECT_TRUE(IsUsableResourceSet(&set, &error)) << error;
        // Every id the program asks for by number must exist in each set, not only through the
        // built-in fallback.
        for (int id : {128, 135, 138, 176, 180}) EXPECT_NE(FindMenu(set, id), nullptr) << "menu " << id;
        for (int id : {128, 132}) EXPECT_NE(FindToolbar(set, id), nullptr) << "toolbar " << id;
        EXPECT_NE(FindAccelerators(set, 128), nullptr);
        for (int id : {100, 134, 154, 158, 159, 182}) EXPECT_NE(FindDialog(set, id), nullptr) << "dialog " << id;
        // A strict less-than catches both entries out of order and repeated ids.
        for (int i = 1; i < set.stringCount; ++i)
            EXPECT_LT(set.strings[i - 1].id, set.strings[i].id) << "string table out of order at " << set.strings[i].id;
        for (int i = 0; i < set.dialogCount; ++i) {
            const DaruduDialog& d = set.dialogs[i];
            std::set<int> ids;
            for (int c = 0; c < d.controlCount; ++c) {
                const DaruduControl& ctl = d.controls[c];
                // Static controls all share DARUDU_ID_STATIC, so they are left out of the
                // uniqueness check.
                if (ctl.id != DARUDU_ID_STATIC)
                    EXPECT_TRUE(ids.insert(ctl.id).second) << "dialog " << d.id << " control " << ctl.id << " twice";
                EXPECT_NE(ctl.text, nullptr);
                // Every control must lie inside its dialog; combo boxes are held to the left, top
                // and right bounds only, not the bottom.
                EXPECT_TRUE(ctl.x >= 0 && ctl.y >= 0 && ctl.x + ctl.width <= d.width &&
                            (ctl.kind == DARUDU_CTRL_COMBOBOX || ctl.y + ctl.height <= d.height))
                    << "dialog " << d.id << ": control " << ctl.id << " (" << ctl.text << ") outside "
                    << d.width << "x" << d.height;
            }
        }
    }
}

// The program asks for resources by number only, so the two sets must agree on them.
TEST(ResourceSets, DefineTheSameCommands) {
    // Each popup menu must list the same commands in the same order in both sets.
    for (int menu : {135, 138, 176, 180}) EXPECT_EQ(MenuCommands(Japanese(), menu), MenuCommands(English(), menu)) << menu;
    // The English menu bar has the same commands, the help contents included.
    EXPECT_EQ(MenuCommands(English(), 128), MenuCommands(Japanese(), 128));
    // Buttons are compared position by position, zero entries included.
    for (int bar : {128, 132}) EXPECT_EQ(ToolbarCommands(Japanese(), bar), ToolbarCommands(English(), bar)) << bar;

    std::vector<int> dialogs[2];
    // Dialog ids are gathered in table order, so the comparison below also requires the same
    // order.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kBothSets[k].get().dialogCount; ++i) dialogs[k].push_back(kBothSets[k].get().dialogs[i].id);
    // The control pane (130) is always built from the built-in layout.
    std::erase(dialogs[0], 130);
    EXPECT_EQ(dialogs[0], dialogs[1]);
    for (int id : dialogs[1]) {
        // Per dialog, the sets of non-static control ids must match, regardless of their order in
        // the template.
        std::set<int> controls[2];
        for (int k = 0; k < 2; ++k) {
            const DaruduDialog* d = FindDialog(kBothSets[k].get(), id);
            for (int c = 0; c < d->controlCount; ++c)
                if (d->controls[c].id != DARUDU_ID_STATIC) controls[k].insert(d->controls[c].id);
        }
        EXPECT_EQ(controls[0], controls[1]) << "dialog " << id;
    }
}

// The English accelerator table differs from the built-in one in exactly two keys.
TEST(ResourceSets, EnglishAcceleratorsKeepTheirTwoDifferences) {
    std::map<KeyBinding, int> builtin = Accelerators(Japanese());
    std::map<KeyBinding, int> english = Accelerators(English());
    // DARUDU_KEY_F(4) is the F4 key code; these two bindings are the known differences.
    const KeyBinding ctrlM{'M', DARUDU_MOD_CTRL}, f4{DARUDU_KEY_F(4), 0};
    EXPECT_EQ(builtin.at(ctrlM), 32832);
    EXPECT_EQ(english.at(ctrlM), 32804);
    EXPECT_EQ(builtin.at(f4), 32897);
    EXPECT_EQ(english.count(f4), 0u);
    // After both differences are erased, the remaining tables must be identical, so any new
    // divergence fails.
    builtin.erase(ctrlM);
    builtin.erase(f4);
    english.erase(ctrlM);
    EXPECT_EQ(builtin, english);
    // A few keys of the table, with their modifiers.
    const std::tuple<int, int, int> keys[] = {
        {'Y', DARUDU_MOD_CTRL, 57644},          {DARUDU_KEY_F(3), DARUDU_MOD_SHIFT, 32880},
        {DARUDU_KEY_DELETE, DARUDU_MOD_ALT, 50001}, {DARUDU_KEY_F(6), DARUDU_MOD_SHIFT, 57681},
        {'B', DARUDU_MOD_ALT, 132},             {'A', DARUDU_MOD_CTRL, 57604},
    };
    // at() throws for an unbound key, which gtest reports as a failure.
    for (const auto& [key, mods, command] : keys) EXPECT_EQ(english.at({key, mods}), command) << command;
}

TEST(ResourceSets, EveryItemButtonAndKeyNamesAHandledCommand) {
    CQuorvane scene;
    NullHost host;
    // A document on an empty scene answers QueryCommand for each command it routes.
    CMotionDoc doc(scene, host);
    for (const Sets& s : kBothSets) {
        for (int command : AllCommands(s.get())) {
            const bool byDocument = doc.QueryCommand(command).handled;
            const bool elsewhere = kHandledOutsideDocument.count(command) != 0;
            // Every command in either set must be handled by the document or appear in
            // kHandledOutsideDocument.
            EXPECT_TRUE(byDocument || elsewhere) << s.name << ": nothing handles command " << command;
            // A command handled by both is a failure, so the outside list must drop any entry once
            // the document starts to route that command.
            EXPECT_FALSE(byDocument && elsewhere) << command << " listed as handled outside the document";
        }
    }
    // Commands nobody carries out stay off both tables (the keys once bound to them included).
    for (int dead : {32810, 32812, 32814, 32817}) {
        // These commands must not be routed by the document and must not appear in any menu,
        // toolbar or key of either set.
        EXPECT_FALSE(doc.QueryCommand(dead).handled) << dead;
        for (const Sets& s : kBothSets) EXPECT_EQ(AllCommands(s.get()).count(dead), 0u) << s.name << " " << dead;
    }
    // The English Redo item, the Ctrl+Y key and the Redo button are one command.
    EXPECT_EQ(FindMenuItem(*FindMenu(English(), 128), 57644)->label, std::string("&Redo\tCtrl+Y"));
}

// Status-bar prompts and tooltips come from the prompt string of the command's number.
TEST(ResourceSets, EveryCommandHasItsPrompt) {
    // FindString, not LookupString: each set must hold the prompt itself rather than borrow it
    // from the built-in one.
    for (const Sets& s : kBothSets)
        for (int command : AllCommands(s.get()))
            EXPECT_NE(FindString(s.get(), command), nullptr) << s.name << ": no prompt for " << command;
    // Where the text has a newline, the part after it is the short form; 32908 has none, pinning
    // that its English string has no second part.
    const std::pair<int, const char*> telling[] = {
        {32780, "Play\nPlay"},
        {32848, "Click here for Japanese\nClick here for Japanese"},
        {32897, "Direct Camera at a selected Model\nDirect Camera"},
        {32908, "Select Linear or Spline Animation"},
        {57643, "Undo the last action\nUndo"},
        {32819, "Insert optional frames into optional frame\nInsert Frames"},
    };
    // Exact English wording for a few prompts, the sign-of-life check that the right set was
    // loaded.
    for (const auto& [id, text] : telling) EXPECT_STREQ(FindString(English(), id), text) << id;
}

// Edit > History names every step in both languages, each set with its own words.
TEST(ResourceSets, NameEveryHistoryStep) {
    std::vector<int> ids;
    // The step ids are read as one contiguous range from kStepPose to kStepPasteKeys.
    for (int id = kStepPose; id <= kStepPasteKeys; ++id) ids.push_back(id);
    for (int id : {kStrHistoryMenu, kStrHistoryBeginning, kStrHistoryStepOfModel}) ids.push_back(id);
    for (const Sets& s : kBothSets) {
        std::set<std::string> names;
        for (int id : ids) {
            const char* text = FindString(s.get(), id);
            // ASSERT ends the test here on a null text, so the std::string built from it below
            // never sees a null.
            ASSERT_NE(text, nullptr) << s.name << ": no name for history string " << id;
            EXPECT_NE(std::string(text), "") << s.name << " " << id;
            // Only ids up to kStepPasteKeys, the step names, must be unique; the menu strings are
            // left out of this check.
            if (id <= kStepPasteKeys) EXPECT_TRUE(names.insert(text).second) << s.name << ": two steps called " << text;
        }
        const std::string withModel = FindString(s.get(), kStrHistoryStepOfModel);
        // %1 and %2 are the places the step-of-model string fills in, so both must survive
        // translation.
        EXPECT_NE(withModel.find("%1"), std::string::npos) << s.name;
        EXPECT_NE(withModel.find("%2"), std::string::npos) << s.name;
    }
    for (int id = kStepPose; id <= kStepPasteKeys; ++id)
        EXPECT_STRNE(FindString(English(), id), FindString(Japanese(), id)) << "untranslated step " << id;
    EXPECT_STREQ(FindString(English(), kStepMoveKeys), "Move Keys");
    EXPECT_STREQ(FindString(Japanese(), kStepMoveKeys), "キーの移動");
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST(ResourceSets, FileFiltersAreLabelPatternPairs) {
    for (const Sets& s : kBothSets) {
        SCOPED_TRACE(s.name);
        // FilterPairs returns an empty list for a malformed filter, so each size check also
        // catches bad syntax.
        const auto saveAs = FilterPairs(FindString(s.get(), kFilterSaveAs));
        // The thirteen original types and, after them, the two glTF types.
        ASSERT_EQ(saveAs.size(), 15u);
        const auto open = FilterPairs(FindString(s.get(), kFilterOpen));
        ASSERT_EQ(open.size(), 4u);
        const auto model = FilterPairs(FindString(s.get(), kFilterModel));
        ASSERT_EQ(model.size(), 2u);
        // Every extension the open step reads through Assimp is offered, in both choosers.
        const std::string foreign = ForeignModelPatterns();
        // The last entry of the open filter and the second of the model filter must equal the
        // foreign-model pattern list exactly.
        EXPECT_EQ(open[3].second, foreign);
        EXPECT_EQ(model[1].second, foreign);
        EXPECT_EQ(open[0].second, "*.trm;*.mqo;" + foreign);
        // String 139 must be a well-formed filter with one label/pattern pair.
        EXPECT_EQ(FilterPairs(FindString(s.get(), 139)).size(), 1u);
        // The dispatcher's type indices follow the list: entry 1 the project, then its formats.
        EXPECT_EQ(saveAs[0].second, "*.trm");
        // typeIndex counts from 1 and entry 1 is the project, so a format with typeIndex 2 must
        // sit at saveAs[1] with its own extension.
        for (const ExportFormat& f : ExportFormats())
            EXPECT_EQ(saveAs[f.typeIndex - 1].second, std::string("*.") + f.extension) << f.name;
    }
    // The English filter strings must equal the core's built-in English filter texts character for
    // character.
    EXPECT_STREQ(FindString(English(), kFilterSaveAs), kTextFilterSaveAs);
    EXPECT_STREQ(FindString(English(), kFilterOpen), kTextFilterOpen);
    EXPECT_STREQ(FindString(English(), kFilterModel), kTextFilterModel);
}

// The core shows messages by number with their English wording beside them; the set must say
// the same.
TEST(ResourceSets, EnglishMessagesMatchTheCoresTexts) {
    const std::pair<int, const char*> messages[] = {
        {kMsgSameName, kTextSameName},         {kMsgSelectModel, kTextSelectModel},
        {kMsgTextureNotFound, kTextTextureNotFound}, {kMsgUntitled, kTextUntitled},
        {kMsgFailedToOpen, kTextFailedToOpen}, {kMsgFailedToSave, kTextFailedToSave},
        {kMsgAskToSave, kTextAskToSave},       {kMsgEnterInteger, kTextEnterInteger},
        {kMsgEnterNumber, kTextEnterNumber},
    };
    for (const auto& [id, text] : messages) {
        // English must match the core's text exactly; Japanese need only have the message.
        EXPECT_STREQ(FindString(English(), id), text) << id;
        EXPECT_NE(FindString(Japanese(), id), nullptr) << id;
    }
    for (const ExportFormat& f : ExportFormats()) {
        // LookupString is used, so the check holds whether the text sits in the English set or
        // comes through the fallback, as long as the result matches the format's own text.
        EXPECT_STREQ(LookupString(English(), f.titleId), f.title) << f.name;
        EXPECT_STREQ(LookupString(English(), f.failureId), f.failure) << f.name;
        EXPECT_NE(FindString(Japanese(), f.titleId), nullptr) << f.name;
        EXPECT_NE(FindString(Japanese(), f.failureId), nullptr) << f.name;
    }
}

TEST(ResourceSets, MissingEnglishStringsFallBackToTheBuiltInOnes) {
    for (int id : {129, 145, 146, 147, 148, 157, 158, 59142}) {
        // These ids are absent from English, and LookupString must then give the built-in set's
        // text.
        EXPECT_EQ(FindString(English(), id), nullptr) << id;
        EXPECT_STREQ(LookupString(English(), id), FindString(Japanese(), id)) << id;
    }
    // 131 is in both sets, so each lookup returns its own set's text.
    EXPECT_STREQ(LookupString(English(), 131), "CurrentFrame");
    EXPECT_STREQ(LookupString(Japanese(), 131), "\u73FE\u5728\u306E\uFF8C\uFF9A\uFF70\uFF91");  // 現在のﾌﾚｰﾑ
    // An id found in neither set gives null rather than an empty text.
    EXPECT_EQ(LookupString(Japanese(), 4), nullptr);
}

TEST(ResourceSets, DialogsToolbarsAndKeysFallBackToTheBuiltInOnes) {
    // The active set's own table wins; a set without it gets the built-in one.
    EXPECT_EQ(LookupDialog(English(), 182), FindDialog(English(), 182));
    EXPECT_EQ(LookupToolbar(English(), 128), FindToolbar(English(), 128));
    EXPECT_EQ(LookupAccelerators(English(), 128), FindAccelerators(English(), 128));
    // A value-initialised set has no tables at all, so every lookup on it falls back to the
    // built-in set.
    const DaruduResourceSet empty{};
    EXPECT_EQ(LookupDialog(empty, 182), FindDialog(Japanese(), 182));
    EXPECT_EQ(LookupToolbar(empty, 132), FindToolbar(Japanese(), 132));
    EXPECT_EQ(LookupAccelerators(empty, 128), FindAccelerators(Japanese(), 128));
    EXPECT_NE(LookupDialog(empty, 182), nullptr);
    // The fallback gives null when the built-in set lacks the id too.
    EXPECT_EQ(LookupDialog(Japanese(), 4), nullptr);
    EXPECT_EQ(LookupToolbar(empty, 4), nullptr);
}

// Labels written with code points, so that a full-width katakana or a changed mark would show.
TEST(ResourceSets, JapaneseLabelsAreExact) {
    // The bar's items are popups, so FindMenuItem below reaches commands inside them.
    const DaruduMenu& bar = *FindMenu(Japanese(), 128);
    const std::pair<int, const char*> items[] = {
        // ｽﾑｰｽﾞ･ｼｪｰﾃﾞｨﾝｸﾞ(&S)\tAlt+P
        {32777, "\uFF7D\uFF91\uFF70\uFF7D\uFF9E\uFF65\uFF7C\uFF6A\uFF70\uFF83\uFF9E\uFF68\uFF9D\uFF78\uFF9E(&S)\tAlt+P"},
        // ｶﾒﾗを後ろから(&K)\tShift+f3, the lower-case f as it has always been
        {32880, "\uFF76\uFF92\uFF97\u3092\u5F8C\u308D\u304B\u3089(&K)\tShift+f3"},
        // エルミート曲線(&E), full-width
        {32908, "\u30A8\u30EB\u30DF\u30FC\u30C8\u66F2\u7DDA(&E)"},
        // ｷｰﾌﾚｰﾑの追加・削除(&K)\tCtrl+K
        {32795, "\uFF77\uFF70\uFF8C\uFF9A\uFF70\uFF91\u306E\u8FFD\u52A0\u30FB\u524A\u9664(&K)\tCtrl+K"},
        {32848, "English(&E)\tAlt+L"},
        // Tarvio Motionのﾊﾞｰｼﾞｮﾝ情報(&A)...\tAlt+Q
        {57664, "Tarvio Motion\u306E\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D\u60C5\u5831(&A)...\tAlt+Q"},
        // ﾒｲﾝ ﾂｰﾙ ﾊﾞｰ(&M)\tAlt+A
        {59392, "\uFF92\uFF72\uFF9D \uFF82\uFF70\uFF99 \uFF8A\uFF9E\uFF70(&M)\tAlt+A"},
        // 1ﾌﾚｰﾑ進む(&N)\tCtrl+E
        {32784, "1\uFF8C\uFF9A\uFF70\uFF91\u9032\u3080(&N)\tCtrl+E"},
    };
    for (const auto& [command, label] : items) {
        const DaruduMenuItem* item = FindMenuItem(bar, command);
        // ASSERT stops at a missing item so that the label check never dereferences null.
        ASSERT_NE(item, nullptr) << command;
        EXPECT_STREQ(item->label, label) << command;
    }
    // ﾌｧｲﾙ(&F) ... ﾍﾙﾌﾟ(&H)
    EXPECT_STREQ(bar.items[0].label, "\uFF8C\uFF67\uFF72\uFF99(&F)");
    // The bar's first and last top-level labels, checked by position.
    EXPECT_STREQ(bar.items[bar.itemCount - 1].label, "\uFF8D\uFF99\uFF8C\uFF9F(&H)");
}

// The menu bar's structure: popups and separators where the interface has always had them.
TEST(ResourceSets, MenuBarLayout) {
    // One expected popup: which set, its index on the bar, and its items in order.
    struct Expect {
        const DaruduResourceSet& (*set)();
        int popup;
        std::vector<int> items;  // 0 for a separator
    };
    const Expect cases[] = {
        {&Japanese, 0, {57600, 57601, 57603, 57604, 0, 57616, 0, 57665}},
        {&English, 0, {57600, 57601, 57603, 57604, 0, 57616, 0, 57665}},
        {&English, 2, {32803, 32804, 32832, 0, 32875, 32876, 32877, 32878, 32879, 32880, 0, 32897}},
        {&Japanese, 5, {32777, 32827, 32775, 32908, 0, 32828, 0, 32848}},
        {&Japanese, 7, {57669, 0, 32849, 0, 57664}},
        {&English, 7, {57669, 0, 32849, 0, 57664}},
    };
    for (const Expect& c : cases) {
        const DaruduMenu& bar = *FindMenu(c.set(), 128);
        // Both bars must have exactly eight top-level items, so the popup indexes below point at
        // the same menus.
        ASSERT_EQ(bar.itemCount, 8);
        const DaruduMenuItem& popup = bar.items[c.popup];
        ASSERT_EQ(popup.kind, DARUDU_MENU_POPUP);
        std::vector<int> got;
        for (int i = 0; i < popup.itemCount; ++i)
            got.push_back(popup.items[i].kind == DARUDU_MENU_SEPARATOR ? 0 : popup.items[i].command);
        EXPECT_EQ(got, c.items) << c.set().language << " popup " << c.popup;
    }
    // The English item 57616 must carry the grayed flag.
    EXPECT_TRUE(FindMenuItem(*FindMenu(English(), 128), 57616)->flags & DARUDU_MENU_GRAYED);
    // The first item label of menu 138 in English.
    EXPECT_STREQ(FindMenu(English(), 138)->items[0].label, "Tarvio Darudu");
}

TEST(ResourceSets, ToolbarCaptions) {
    // One button position per toolbar, with its command and the caption each set gives it.
    struct Case {
        int bar, index, command;
        const char* japanese;
        const char* english;
    };
    const Case cases[] = {
        {128, 0, 57600, "\u65B0\u898F", "New"},            // 新規
        {128, 7, 32803, "\uFF76\uFF92\uFF97", "Cam"},      // ｶﾒﾗ
        {128, 17, 32777, "\u9670\u5F71", "Shde"},          // 陰影
        {132, 0, 32779, "\u6700\u521D", "First"},          // 最初
        {132, 1, 32783, "\u524D\uFF77\uFF70", "PreK"},     // 前ｷｰ
        {132, 16, 32789, "\u524A\u9664", "Del"},           // 削除
    };
    for (const Case& c : cases) {
        const DaruduToolbar& ja = *FindToolbar(Japanese(), c.bar);
        const DaruduToolbar& en = *FindToolbar(English(), c.bar);
        // Buttons and captions are parallel arrays indexed by position.
        EXPECT_EQ(ja.buttons[c.index], c.command);
        EXPECT_STREQ(ja.captions[c.index], c.japanese);
        EXPECT_STREQ(en.captions[c.index], c.english);
    }
    for (const Sets& s : kBothSets)
        for (int id : {128, 132}) {
            const DaruduToolbar& bar = *FindToolbar(s.get(), id);
            // Every toolbar of both sets uses 16 by 15 buttons.
            EXPECT_EQ(bar.buttonWidth, 16);
            EXPECT_EQ(bar.buttonHeight, 15);
            for (int i = 0; i < bar.buttonCount; ++i)
                EXPECT_EQ(bar.buttons[i] == 0, bar.captions[i] == nullptr) << s.name << " toolbar " << id << " #" << i;
        }
}

// ---------------------------------------------------------------------------------------------
// Dialog templates

TEST(ResourceSets, EnglishDialogLayouts) {
    // Expected kind, text and geometry of one English control.
    struct Case {
        int dialog, control, kind;
        const char* text;
        int x, y, w, h;
    };
    const Case cases[] = {
        {134, 1009, DARUDU_CTRL_EDIT, "", 20, 20, 37, 15},
        {134, 1012, DARUDU_CTRL_RADIO, "Delete key frame of selected model", 20, 79, 134, 18},
        {134, 2, DARUDU_CTRL_PUSHBUTTON, "CANCEL", 139, 24, 50, 14},
        {154, 1, DARUDU_CTRL_DEFPUSHBUTTON, "OK", 143, 167, 50, 14},
        {154, 1026, DARUDU_CTRL_CHECKBOX, "UV Mapping", 15, 127, 98, 12},
        {154, 1012, DARUDU_CTRL_RADIO, "Flex SDK", 15, 187, 98, 12},
        {158, 1040, DARUDU_CTRL_EDIT, "", 81, 58, 30, 14},
        {158, 1041, DARUDU_CTRL_EDIT, "", 134, 58, 30, 14},
        {159, 1043, DARUDU_CTRL_EDIT, "", 37, 53, 34, 13},
        {159, 1041, DARUDU_CTRL_EDIT, "", 116, 53, 34, 13},
        {182, 1055, DARUDU_CTRL_FRAME, "", 52, 23, 111, 25},
        {182, 1037, DARUDU_CTRL_EDIT, "", 51, 146, 163, 14},
        {182, 1056, DARUDU_CTRL_PUSHBUTTON, "Texture", 225, 145, 36, 16},
        {182, 1038, DARUDU_CTRL_EDIT, "", 265, 146, 163, 14},
        {182, 2, DARUDU_CTRL_PUSHBUTTON, "Cancel", 378, 24, 50, 14},
    };
    for (const Case& c : cases) {
        const DaruduDialog* d = FindDialog(English(), c.dialog);
        ASSERT_NE(d, nullptr) << c.dialog;
        const DaruduControl* ctl = FindControl(*d, c.control);
        ASSERT_NE(ctl, nullptr) << c.dialog << "/" << c.control;
        // std::tie compares kind and all four dimensions in one check, so the message shows the
        // control at fault.
        EXPECT_EQ(std::tie(ctl->kind, ctl->x, ctl->y, ctl->width, ctl->height),
                  std::tie(c.kind, c.x, c.y, c.w, c.h))
            << c.dialog << "/" << c.control;
        EXPECT_STREQ(ctl->text, c.text) << c.dialog << "/" << c.control;
    }
    // Caption, font name, point size, width and height of each English dialog.
    const std::tuple<int, const char*, const char*, int, int, int> dialogs[] = {
        {134, "Add/Delete key frames", "Arial", 8, 199, 124}, {154, "Export", "Arial", 8, 218, 231},
        {158, "Delete Frames", "Arial", 8, 187, 89},          {159, "Insert Frames", "Arial", 8, 187, 89},
        {182, "Material", "MS Shell Dlg", 8, 435, 175},
    };
    for (const auto& [id, caption, font, points, w, h] : dialogs) {
        const DaruduDialog& d = *FindDialog(English(), id);
        EXPECT_STREQ(d.caption, caption);
        EXPECT_STREQ(d.fontName, font);
        EXPECT_EQ(std::tie(d.fontPoints, d.width, d.height), std::tie(points, w, h)) << id;
    }
    // The material rows: slider and box on one line per attribute.
    const std::tuple<int, int, int> rows[] = {{1047, 1048, 71}, {1053, 1054, 130}, {1059, 1060, 54}, {1067, 1068, 129}};
    // Each row holds a slider id, the box beside it and the slider's y.
    const DaruduDialog& material = *FindDialog(English(), 182);
    for (const auto& [slider, box, y] : rows) {
        EXPECT_EQ(FindControl(material, slider)->kind, DARUDU_CTRL_TRACKBAR);
        EXPECT_EQ(FindControl(material, slider)->y, y);
        EXPECT_EQ(FindControl(material, slider)->width, 121);
        // Slider and box widths are the same for every row.
        EXPECT_EQ(FindControl(material, box)->width, 41);
    }
}

// Radio buttons come in groups that the dialogs' values select by position.
TEST(ResourceSets, RadioGroupsStartWhereTheValuesDo) {
    // Within each group the first id listed must be the one carrying the group style.
    const std::vector<std::vector<int>> groups154 = {{1023, 1024, 1025}, {1021, 1022}, {1011, 1012}};
    for (const Sets& s : kBothSets) {
        SCOPED_TRACE(s.name);
        for (auto [dialogId, groups] : {std::pair{154, groups154}, std::pair{134, std::vector<std::vector<int>>{{1010, 1011, 1012, 1013}}}}) {
            const DaruduDialog& d = *FindDialog(s.get(), dialogId);
            for (const auto& group : groups)
                for (size_t i = 0; i < group.size(); ++i) {
                    const DaruduControl* ctl = FindControl(d, group[i]);
                    ASSERT_NE(ctl, nullptr) << group[i];
                    EXPECT_EQ(ctl->kind, DARUDU_CTRL_RADIO);
                    // The group style must be set on the first radio of each group and on no
                    // other, so each group starts exactly at its first listed id.
                    EXPECT_EQ((ctl->style & DARUDU_STYLE_GROUP) != 0, i == 0) << dialogId << "/" << group[i];
                }
        }
    }
}

// The Japanese frame boxes take digits only; the control pane's frame labels are its strings.
TEST(ResourceSets, JapaneseDialogSpecifics) {
    // Pairs of dialog and edit box that must accept digits only in the Japanese set.
    const std::pair<int, int> digitBoxes[] = {{134, 1009}, {158, 1040}, {158, 1041}, {159, 1041}, {159, 1043}, {130, 1006}, {130, 1008}};
    for (const auto& [dialog, box] : digitBoxes) {
        EXPECT_TRUE(FindControl(*FindDialog(Japanese(), dialog), box)->style & DARUDU_STYLE_DIGITS) << dialog << "/" << box;
        // Dialog 130 is skipped for English because that set has no such dialog.
        if (dialog != 130)
            EXPECT_FALSE(FindControl(*FindDialog(English(), dialog), box)->style & DARUDU_STYLE_DIGITS) << dialog << "/" << box;
    }
    const DaruduDialog& pane = *FindDialog(Japanese(), 130);
    for (auto [label, string] : {std::pair{1044, 131}, std::pair{1045, 133}, std::pair{1046, 134}})
        EXPECT_STREQ(FindControl(pane, label)->text, FindString(Japanese(), string));
    // Controls the pane must still contain.
    for (int id : {1020, 1021, 1022, 1003, 1004, 1005, 1012, 1001}) EXPECT_NE(FindControl(pane, id), nullptr) << id;
    // Insert Frames reads "after frame [1041] add [1043] frames": 1041 comes first.
    const DaruduDialog& insert = *FindDialog(Japanese(), 159);
    // A smaller y puts 1041 above 1043 in the dialog.
    EXPECT_LT(FindControl(insert, 1041)->y, FindControl(insert, 1043)->y);
}
