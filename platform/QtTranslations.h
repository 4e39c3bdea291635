#pragma once

// Loads Qt's own Chinese texts (the buttons of message boxes, the file and print dialogs) from
// Debian's qt6-translations-l10n; without them those texts stay English.
void LoadQtChineseTexts();
