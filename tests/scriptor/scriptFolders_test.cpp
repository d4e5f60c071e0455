/*
 * Checks the path rules that script browsing and editing rest on: finding scripts below a folder,
 * turning the editor's text into a folder, and turning a browsed script back into such a text. The
 * last two work in opposite directions, so a text written for a browsed script should lead back to
 * that script's folder. Each test makes a scriptTree first, which decides where the panels folder
 * is.
 */
#include "scriptFolders.h"
#include "scriptTree.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Keeps the order of the list, so comparisons check the sorting too.
QStringList shownPaths(const QList<scriptEntry>& scripts)
{
    QStringList paths;
    for (const scriptEntry& script : scripts)
        paths.append(script.shownPath);
    return paths;
}

TEST(scriptFolders, listsLuaFilesInAnyLetterCaseInNameOrder)
{
    scriptTree tree;
    tree.write("panels/Upper/Upper.Lua", "# upper");
    tree.write("panels/a/b/B2.LUA", "");
    tree.write("panels/a/b/b.lua", "");
    tree.write("panels/a/notes.txt", "");
    // A file named just "lua" has no extension and must not be listed, while the dot in the folder
    // name studio.v2 must do no harm.
    tree.write("panels/a/b/lua", "");
    tree.write("panels/top.lua", "");
    tree.write("panels/studio.v2/studio.lua", "");

    const QList<scriptEntry> scripts = velk_listScripts(velk_panelsFolder());
    // Sorting ignores letter case, so /Upper comes last and not before /a.
    EXPECT_EQ(shownPaths(scripts), (QStringList{"/a/b/b.lua", "/a/b/B2.LUA", "/studio.v2/studio.lua", "/top.lua",
                                                "/Upper/Upper.Lua"}));
    ASSERT_FALSE(scripts.isEmpty());
    EXPECT_EQ(scripts.first().file, tree.panels() + "/a/b/b.lua");
}

TEST(scriptFolders, aFolderReachedTwiceIsSearchedOnce)
{
    scriptTree tree;
    tree.write("panels/a/a.lua", "");
    // The link leads from inside the panels folder back to it. Without a check for folders already
    // visited, the script would turn up again as /a/loop/a/a.lua, and so on.
    ASSERT_TRUE(QFile::link(tree.panels(), tree.panels() + "/a/loop"));
    EXPECT_EQ(shownPaths(velk_listScripts(velk_panelsFolder())), QStringList{"/a/a.lua"});
}

TEST(scriptFolders, theEditorsScriptPathIsRootedAtThePanelsFolderOrThePath)
{
    scriptTree tree;
    // A leading slash or backslash drops the path: "/tally" ignores "x". Otherwise both parts are
    // joined with a slash, so an empty path gives "/tally" and not a folder below panels.
    const struct
    {
        const char* name;
        const char* text;
        const char* path;
        QString folder;
    } rows[] = {
        {"rooted", "/tally", "x", tree.root() + "/panels/tally"},
        {"rooted with a backslash", "\\studio\\tally", "", tree.root() + "/panels/studio/tally"},
        {"below the path", "tally", "x", "x/tally"},
        {"below a path with backslashes", "b\\c", "panels\\a", "panels/a/b/c"},
        {"no path", "tally", "", "/tally"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(velk_editorScriptFolder(row.text, row.path), row.folder);
    }
}

TEST(scriptFolders, aBrowsedScriptIsWrittenBelowThePathOrRootedAtThePanelsFolder)
{
    scriptTree tree;
    // The path is compared by whole folder names: "/ab/x" is not below "a" although it starts with
    // the same letter. The path "." means the current folder, which is the panels folder here, so
    // the whole folder is kept without its leading slash.
    const struct
    {
        const char* name;
        const char* shown;
        const char* path;
        const char* text;
    } rows[] = {
        {"below the path", "/a/b/b.lua", "a", "b"},
        {"beside the path", "/a/b/b.lua", "c", "/a/b"},
        {"a path that only starts alike", "/ab/x/x.lua", "a", "/ab/x"},
        {"no path: below the current folder, the panels folder", "/a/b/b.lua", "", "/a/b"},
        {"the letter case of the folders stays", "/Studio/Logic/Logic.lua", "Studio", "Logic"},
        {"the path .", "/a/b/c/c.lua", ".", "a/b/c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(velk_browsedScriptFolder(row.shown, row.path), row.text);
    }
    // An absolute path works like a relative one: the script lies below panels/a, so "b" remains.
    EXPECT_EQ(velk_browsedScriptFolder("/a/b/b.lua", tree.panels() + "/a"), "b");
}

} // namespace
