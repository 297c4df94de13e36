// The editor's instrument and group menus, its three choosers, and the mouse on the player's labels.
#include "shell/CTQRGUI.h"

#include "controls/ControlTable.h"
#include "engine/MGroup.h"
#include "platform/ModulePath.h"
#include "plugin/CTQR.h"
#include "plugin/SettingsFile.h"
#include "shell/ControlCode.h"
#include "shell/EngineText.h"
#include "shell/InstrumentMenu.h"

namespace
{
// Used by both instrument file choosers.
constexpr const char* instrumentPattern = "*.zrk";

// The folder that holds the plug-in file; juce::File() when it is unknown.
juce::File pluginFolder()
{
    // Finds the module by the address of createPluginFilter, a function inside it, and then the
    // plug-in file for that module. A path that is not absolute, such as an empty one, gives
    // juce::File().
    const auto pluginFile = juce::String::fromUTF8(
        platform::pluginFileForModule(
            platform::modulePathContaining(reinterpret_cast<const void*>(&createPluginFilter)))
            .c_str());
    return juce::File::isAbsolutePath(pluginFile) ? juce::File(pluginFile).getParentDirectory()
                                                  : juce::File();
}

juce::File homeFolder()
{
    // An empty or relative home path gives juce::File(), so the chooser then has no start folder.
    const auto home = juce::String::fromUTF8(platform::homeFolder().c_str());
    return juce::File::isAbsolutePath(home) ? juce::File(home) : juce::File();
}
} // namespace

void CTQRGUI::mouseDown(const juce::MouseEvent& event)
{
    // The labels that show the instrument's and the current group's names open their menus.
    const auto code = controlCode::integerOf(controlCode::of(*event.eventComponent));
    // Other controls, and controls with a text code or no code, ignore the click.
    if (code == labelCode::instrumentName)
        showInstrumentMenu();
    else if (code == labelCode::currentGroup)
        showGroupMenu();
}

void CTQRGUI::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (controlCode::integerOf(controlCode::of(*event.eventComponent)) == labelCode::instrumentName)
        openInstrumentFile();
}

// The library's entries go in by their order, and the callback turns the chosen id back into a
// library index. Choosing the third item gives result 3 and loadInstrument(2, {}). A result of 0
// is a dismissed menu. SafePointer turns an answer that arrives after the editor closed into
// nothing.
void CTQRGUI::showInstrumentMenu()
{
    std::vector<InstrumentMenuEntry> entries;
    for (const auto& entry : ownerProcessor->library.entries())
        entries.push_back({entry.file.getFullPathName(), entry.name});
    const auto menu = makeInstrumentMenu(entries, ownerProcessor->currentInstrumentPath.get());
    dialogs->showMenu(menu,
                      [editor = SafePointer<CTQRGUI>(this)](int result)
                      {
                          if (editor != nullptr && result > 0)
                              editor->ownerProcessor->loadInstrument(result - 1, {});
                      });
}

void CTQRGUI::showGroupMenu()
{
    // The group list is read with the structure held, so the menu may open later, once a brief
    // holder lets go. The selection is run through structureActions again because the structure
    // may be held by then. If a load ended in between, that selection is dropped.
    structureActions.run(
        [this]
        {
            dialogs->showMenu(makeGroupMenu(),
                              [editor = SafePointer<CTQRGUI>(this)](int result)
                              {
                                  if (editor != nullptr && result > 0)
                                      editor->structureActions.run([editor, index = result - 1]
                                                                   { editor->selectGroup(index); });
                              });
        });
}

juce::PopupMenu CTQRGUI::makeGroupMenu() const
{
    juce::PopupMenu menu;
    const MInstrument& engine = ownerProcessor->instrument;
    const MGroup* current = engine.getCurrentGroup();
    for (int i = 0; i < engine.getNumGroups(); ++i)
    {
        const MGroup* group = engine.getGroup(i);
        // Item ids are the group index plus one, since 0 means dismissed; the current group is
        // ticked.
        menu.addItem(i + 1, latin1Text(group->name), true, group == current);
    }
    return menu;
}

void CTQRGUI::chooseInstrumentFile()
{
    // Starts in the plug-in's folder, and passes -1 together with the path in place of a library
    // index.
    dialogs->choose("Load Instrument", pluginFolder(), instrumentPattern, false,
                    [editor = SafePointer<CTQRGUI>(this)](const juce::File& chosen)
                    {
                        if (editor != nullptr && chosen != juce::File())
                            editor->ownerProcessor->loadInstrument(-1, chosen.getFullPathName());
                    });
}

void CTQRGUI::openInstrumentFile()
{
    // The remembered folder is used only as an absolute path: a relative one would name a folder of the
    // host's working directory.
    const auto remembered = ownerProcessor->settings->getValue(openInstrumentFolderKey);
    const auto start = juce::File::isAbsolutePath(remembered) ? juce::File(remembered) : pluginFolder();
    dialogs->choose("Open Instrument", start, instrumentPattern, false,
                    [editor = SafePointer<CTQRGUI>(this)](const juce::File& chosen)
                    {
                        if (editor == nullptr || chosen == juce::File())
                            return;
                        // The chosen file's folder is remembered without checking the load's
                        // outcome.
                        CTQR& owner = *editor->ownerProcessor;
                        owner.loadInstrument(-1, chosen.getFullPathName());
                        owner.settings->setValue(openInstrumentFolderKey,
                                                 chosen.getParentDirectory().getFullPathName());
                    });
}

void CTQRGUI::chooseInstrumentFolder()
{
    // Asks for a folder, starting in the home folder, and the folder must still exist when the
    // answer comes.
    dialogs->choose("Locate instrument folder", homeFolder(), "*", true,
                    [editor = SafePointer<CTQRGUI>(this)](const juce::File& chosen)
                    {
                        if (editor != nullptr && chosen != juce::File() && chosen.exists())
                            editor->ownerProcessor->setInstrumentFolder(chosen.getFullPathName());
                    });
}
