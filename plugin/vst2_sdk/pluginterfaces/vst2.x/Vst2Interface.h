/*
 * Gives the VST 2.4 names their published values without editing fst. Each #define below renames
 * one identifier, so that when fst.h is read, its declaration of that name lands under an
 * fstPlaceholder_ name instead. The #undef block then frees the real name, and
 * VST2_PUBLISHED_VALUE declares it as a constexpr of fst's type with the published number. The
 * order is fixed: renames, then fst.h, then the #undefs, then the values. The #error stops a
 * translation unit that read fst.h first, because the guarded fst.h would not be read again here
 * and its names would never be renamed.
 */
#pragma once

// The VST 2.4 binary interface as JUCE's VST2 wrapper and our headless host use it: Debian's fst
// declarations, with the published value of every constant the wrapper uses that fst leaves unknown.
// fst gives those placeholders (100000 and up, or 0 for the pin flags), so a host would see mono pins
// and never hear of a changed program list. While fst's header is read its placeholders take other
// names; the published values then take the real names, with the types fst gives its own constants.
//
// JUCE's wrapper includes this inside its Vst2 namespace; the host includes it at global scope.

#ifdef FST_fst_h_
#error "fst's header was read before this one: its placeholders would keep their names"
#endif

// A name added to any of these rename blocks needs both its #undef after the include and its
// VST2_PUBLISHED_VALUE line. Without the #undef, the macro would also rename the constexpr, which
// would then clash with fst's fstPlaceholder_ declaration of the same name. After this header,
// audioMasterIOChanged is 13, while fst's own value stays reachable as
// fstPlaceholder_audioMasterIOChanged.
#define audioMasterIOChanged fstPlaceholder_audioMasterIOChanged
#define audioMasterVendorSpecific fstPlaceholder_audioMasterVendorSpecific
#define audioMasterUpdateDisplay fstPlaceholder_audioMasterUpdateDisplay

// Dispatcher opcodes. They are renamed so that a dispatcher comparing its opcode with
// effGetTailSize compares with 52 and not with fst's placeholder.
#define effSetBypass fstPlaceholder_effSetBypass
#define effGetTailSize fstPlaceholder_effGetTailSize
#define effKeysRequired fstPlaceholder_effKeysRequired
#define effGetNumMidiInputChannels fstPlaceholder_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels fstPlaceholder_effGetNumMidiOutputChannels

// Pin flags are bits that combine with |. An active stereo pin carries 1 | 2 = 3, and flags &
// kVstPinIsStereo then gives 2, where the placeholder of 0 would always give 0. They are plain
// int, so they mix with int flag words without casts.
#define kVstPinIsActive fstPlaceholder_kVstPinIsActive
#define kVstPinIsStereo fstPlaceholder_kVstPinIsStereo
#define kVstPinUseSpeaker fstPlaceholder_kVstPinUseSpeaker

// The 26 speaker arrangement types. After the include they run without gaps from 2 to 27, so an
// arrangement can be handled by its number; kSpeakerArr51, for example, is 15.
#define kSpeakerArrStereoSurround fstPlaceholder_kSpeakerArrStereoSurround
#define kSpeakerArrStereoCenter fstPlaceholder_kSpeakerArrStereoCenter
#define kSpeakerArrStereoSide fstPlaceholder_kSpeakerArrStereoSide
#define kSpeakerArrStereoCLfe fstPlaceholder_kSpeakerArrStereoCLfe
#define kSpeakerArr30Cine fstPlaceholder_kSpeakerArr30Cine
#define kSpeakerArr30Music fstPlaceholder_kSpeakerArr30Music
#define kSpeakerArr31Cine fstPlaceholder_kSpeakerArr31Cine
#define kSpeakerArr31Music fstPlaceholder_kSpeakerArr31Music
#define kSpeakerArr40Cine fstPlaceholder_kSpeakerArr40Cine
#define kSpeakerArr40Music fstPlaceholder_kSpeakerArr40Music
#define kSpeakerArr41Cine fstPlaceholder_kSpeakerArr41Cine
#define kSpeakerArr41Music fstPlaceholder_kSpeakerArr41Music
#define kSpeakerArr50 fstPlaceholder_kSpeakerArr50
#define kSpeakerArr51 fstPlaceholder_kSpeakerArr51
#define kSpeakerArr60Cine fstPlaceholder_kSpeakerArr60Cine
#define kSpeakerArr60Music fstPlaceholder_kSpeakerArr60Music
#define kSpeakerArr61Cine fstPlaceholder_kSpeakerArr61Cine
#define kSpeakerArr61Music fstPlaceholder_kSpeakerArr61Music
#define kSpeakerArr70Cine fstPlaceholder_kSpeakerArr70Cine
#define kSpeakerArr70Music fstPlaceholder_kSpeakerArr70Music
#define kSpeakerArr71Cine fstPlaceholder_kSpeakerArr71Cine
#define kSpeakerArr71Music fstPlaceholder_kSpeakerArr71Music
#define kSpeakerArr80Cine fstPlaceholder_kSpeakerArr80Cine
#define kSpeakerArr80Music fstPlaceholder_kSpeakerArr80Music
#define kSpeakerArr81Cine fstPlaceholder_kSpeakerArr81Cine
#define kSpeakerArr81Music fstPlaceholder_kSpeakerArr81Music

// The 17 single-speaker types. Their values, 3 to 19, are declared below with the type
// t_fstSpeakerArrangementType.
#define kSpeakerC fstPlaceholder_kSpeakerC
#define kSpeakerLfe fstPlaceholder_kSpeakerLfe
#define kSpeakerLs fstPlaceholder_kSpeakerLs
#define kSpeakerRs fstPlaceholder_kSpeakerRs
#define kSpeakerLc fstPlaceholder_kSpeakerLc
#define kSpeakerRc fstPlaceholder_kSpeakerRc
#define kSpeakerS fstPlaceholder_kSpeakerS
#define kSpeakerSl fstPlaceholder_kSpeakerSl
#define kSpeakerSr fstPlaceholder_kSpeakerSr
#define kSpeakerTm fstPlaceholder_kSpeakerTm
#define kSpeakerTfl fstPlaceholder_kSpeakerTfl
#define kSpeakerTfc fstPlaceholder_kSpeakerTfc
#define kSpeakerTfr fstPlaceholder_kSpeakerTfr
#define kSpeakerTrl fstPlaceholder_kSpeakerTrl
#define kSpeakerTrc fstPlaceholder_kSpeakerTrc
#define kSpeakerTrr fstPlaceholder_kSpeakerTrr
#define kSpeakerLfe2 fstPlaceholder_kSpeakerLfe2

// SMPTE frame-rate codes. Their values run from 0 to 7 and then from 10 to 13, with no name here
// for 8 or 9. A table from code to rate therefore has to be keyed by value, not by position.
#define kVstSmpte24fps fstPlaceholder_kVstSmpte24fps
#define kVstSmpte25fps fstPlaceholder_kVstSmpte25fps
#define kVstSmpte2997fps fstPlaceholder_kVstSmpte2997fps
#define kVstSmpte30fps fstPlaceholder_kVstSmpte30fps
#define kVstSmpte2997dfps fstPlaceholder_kVstSmpte2997dfps
#define kVstSmpte30dfps fstPlaceholder_kVstSmpte30dfps
#define kVstSmpteFilm16mm fstPlaceholder_kVstSmpteFilm16mm
#define kVstSmpteFilm35mm fstPlaceholder_kVstSmpteFilm35mm
#define kVstSmpte239fps fstPlaceholder_kVstSmpte239fps
#define kVstSmpte249fps fstPlaceholder_kVstSmpte249fps
#define kVstSmpte599fps fstPlaceholder_kVstSmpte599fps
#define kVstSmpte60fps fstPlaceholder_kVstSmpte60fps

#include <pluginterfaces/fst/fst.h>

#undef audioMasterIOChanged
#undef audioMasterVendorSpecific
#undef audioMasterUpdateDisplay

#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels

#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker

#undef kSpeakerArrStereoSurround
#undef kSpeakerArrStereoCenter
#undef kSpeakerArrStereoSide
#undef kSpeakerArrStereoCLfe
#undef kSpeakerArr30Cine
#undef kSpeakerArr30Music
#undef kSpeakerArr31Cine
#undef kSpeakerArr31Music
#undef kSpeakerArr40Cine
#undef kSpeakerArr40Music
#undef kSpeakerArr41Cine
#undef kSpeakerArr41Music
#undef kSpeakerArr50
#undef kSpeakerArr51
#undef kSpeakerArr60Cine
#undef kSpeakerArr60Music
#undef kSpeakerArr61Cine
#undef kSpeakerArr61Music
#undef kSpeakerArr70Cine
#undef kSpeakerArr70Music
#undef kSpeakerArr71Cine
#undef kSpeakerArr71Music
#undef kSpeakerArr80Cine
#undef kSpeakerArr80Music
#undef kSpeakerArr81Cine
#undef kSpeakerArr81Music

#undef kSpeakerC
#undef kSpeakerLfe
#undef kSpeakerLs
#undef kSpeakerRs
#undef kSpeakerLc
#undef kSpeakerRc
#undef kSpeakerS
#undef kSpeakerSl
#undef kSpeakerSr
#undef kSpeakerTm
#undef kSpeakerTfl
#undef kSpeakerTfc
#undef kSpeakerTfr
#undef kSpeakerTrl
#undef kSpeakerTrc
#undef kSpeakerTrr
#undef kSpeakerLfe2

#undef kVstSmpte24fps
#undef kVstSmpte25fps
#undef kVstSmpte2997fps
#undef kVstSmpte30fps
#undef kVstSmpte2997dfps
#undef kVstSmpte30dfps
#undef kVstSmpteFilm16mm
#undef kVstSmpteFilm35mm
#undef kVstSmpte239fps
#undef kVstSmpte249fps
#undef kVstSmpte599fps
#undef kVstSmpte60fps

// VST2_PUBLISHED_VALUE(t_fstPluginOpcode, effSetBypass, 44) expands to constexpr t_fstPluginOpcode
// effSetBypass = static_cast<t_fstPluginOpcode>(44); the cast turns the int into fst's type. A
// namespace-scope constexpr has internal linkage, so each translation unit that includes this,
// inside the Vst2 namespace or at global scope, gets its own copy without link clashes. The macro
// supplies the semicolon and is undefined at the end, so it never leaves this header.
#define VST2_PUBLISHED_VALUE(type, name, value) constexpr type name = static_cast<type>(value);

// Host opcodes (the plug-in's calls to its host).
VST2_PUBLISHED_VALUE(t_fstHostOpcode, audioMasterIOChanged, 13)
VST2_PUBLISHED_VALUE(t_fstHostOpcode, audioMasterVendorSpecific, 35)
VST2_PUBLISHED_VALUE(t_fstHostOpcode, audioMasterUpdateDisplay, 42)

// Plug-in opcodes (the host's calls to the plug-in's dispatcher).
VST2_PUBLISHED_VALUE(t_fstPluginOpcode, effSetBypass, 44)
VST2_PUBLISHED_VALUE(t_fstPluginOpcode, effGetTailSize, 52)
VST2_PUBLISHED_VALUE(t_fstPluginOpcode, effKeysRequired, 57)
VST2_PUBLISHED_VALUE(t_fstPluginOpcode, effGetNumMidiInputChannels, 78)
VST2_PUBLISHED_VALUE(t_fstPluginOpcode, effGetNumMidiOutputChannels, 79)

// Pin property flags: a stereo pin is the first of a pair; a speaker pin has a meaningful
// arrangement type.
VST2_PUBLISHED_VALUE(int, kVstPinIsActive, 1 << 0)
VST2_PUBLISHED_VALUE(int, kVstPinIsStereo, 1 << 1)
VST2_PUBLISHED_VALUE(int, kVstPinUseSpeaker, 1 << 2)

// Speaker arrangement types, in order after mono (0) and stereo (1).
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArrStereoSurround, 2)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArrStereoCenter, 3)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArrStereoSide, 4)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArrStereoCLfe, 5)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr30Cine, 6)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr30Music, 7)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr31Cine, 8)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr31Music, 9)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr40Cine, 10)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr40Music, 11)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr41Cine, 12)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr41Music, 13)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr50, 14)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr51, 15)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr60Cine, 16)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr60Music, 17)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr61Cine, 18)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr61Music, 19)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr70Cine, 20)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr70Music, 21)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr71Cine, 22)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr71Music, 23)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr80Cine, 24)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr80Music, 25)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr81Cine, 26)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerArr81Music, 27)

// Speaker types, in order after left (1) and right (2).
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerC, 3)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerLfe, 4)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerLs, 5)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerRs, 6)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerLc, 7)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerRc, 8)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerS, 9)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerSl, 10)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerSr, 11)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerTm, 12)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerTfl, 13)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerTfc, 14)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerTfr, 15)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerTrl, 16)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerTrc, 17)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerTrr, 18)
VST2_PUBLISHED_VALUE(t_fstSpeakerArrangementType, kSpeakerLfe2, 19)

// SMPTE frame rates of the host's time information.
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte24fps, 0)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte25fps, 1)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte2997fps, 2)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte30fps, 3)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte2997dfps, 4)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte30dfps, 5)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpteFilm16mm, 6)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpteFilm35mm, 7)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte239fps, 10)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte249fps, 11)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte599fps, 12)
VST2_PUBLISHED_VALUE(t_fstSmpteFrameRates, kVstSmpte60fps, 13)

#undef VST2_PUBLISHED_VALUE
