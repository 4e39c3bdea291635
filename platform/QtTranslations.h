#pragma once

// Qt's own texts (Yes/No/OK/Cancel, file, print and preview dialogs) in Chinese, from the
// translations Qt installs (Debian qt6-translations-l10n), and their dates and numbers in the
// Chinese locale. Called once at the start of each
// program, after its application object exists; false when the translations are not installed.
bool loadQtTranslations();
