#pragma once

#include <juce_core/juce_core.h>

// Finding a sample that an instrument names but that is not where the instrument says. Any thread
// (the processor runs these on the message thread). Names written on Windows differ in letter case
// from the files on disk, so names are compared without regard to case, as whole names (never as
// wildcard patterns: ';', '*' and '?' are ordinary characters of a name).

// The file name of a recorded sample path: the part after its last '/' or '\' (the whole path when
// it has neither).
juce::String missingSampleFileName(const juce::String& recordedPath);

// The folders of a list (syntax of splitFolderList) that may be searched: absolute, existing
// directories other than the root folder, which is never searched recursively.
juce::Array<juce::File> searchableFolders(const juce::String& folderList);

// The full path of the first file below the listed folders, sub-folders and hidden files included,
// whose name equals `fileName` without regard to case; folders in list order. Empty when none.
juce::String findFileInFolders(const juce::String& folderList, const juce::String& fileName);

// The remembered folder list, or the user's home folder when none is remembered.
juce::String missingSampleFolders(const juce::String& remembered);

// The search made before the user is asked: below the recorded path's own folder (when the path is
// absolute), then below the remembered folders (the home folder when none). Empty when not found.
juce::String searchForMissingSample(const juce::String& recordedPath, const juce::String& remembered);

// Where the folder chooser opens: the first remembered folder that is an absolute existing directory,
// else the user's home folder.
juce::File sampleFolderChooserStart(const juce::String& remembered);

// The settings value that remembers a picked folder: the folder alone, quoted when its path holds a
// ';' so that the list syntax keeps it whole.
juce::String rememberedFolderValue(const juce::File& pickedFolder);
