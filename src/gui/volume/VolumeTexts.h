#pragma once
// The volume window's texts: language texts 480 and on, with the English
// text where no language file gives one.
#include <QString>

enum VolumeTextId {
    kTextVolume = 480,
    kTextAmplitude = 481,
    kTextPlanAt = 482,
    kTextSectionXZ = 483,
    kTextSectionYZ = 484,
    kTextAcquisitions = 485,
    kTextVolumeTitle = 486,
    kTextNewFromGrid = 487,
    kTextNewFromGridHint = 488,
    kTextVolumeFiles = 489,
    kTextVolumeButton = 490,
    kTextBuilding = 491,
    kTextThreshold = 492,
    kTextSlicesOnly = 493,
    kTextReport = 494,
    kTextExportSegy = 495,
    kTextSaveVolume = 496,
    kTextManifests = 497,
    kTextAddAcquisitions = 498,
    kTextLoadManifest = 499,
    kTextRemove = 500,
    kTextStep = 501,
    kTextDepth = 502,
    kTextSaveManifest = 503,
    kTextCancel = 504,
    kTextNeedsOpenGl = 505,
    kTextGridCaption = 506,
    kTextWeighting = 560,
    kTextWeightingNone = 561,
    kTextWeightingSign = 562,
    kTextWeightingPhase = 563,
    kTextEnvelope = 564,
    kTextAcquireAtPosition = 565,
    kTextAcquireAtPositionCaption = 566,
    kTextProbeX = 567,
    kTextProbeY = 568,
    kTextGridManifest = 569,
    kTextChoose = 570,
    kTextAcquireAtPositionHint = 571,
};

// The text of the current language, or the built-in English one.
QString VolumeText(int id);
