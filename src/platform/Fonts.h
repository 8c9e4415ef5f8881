#pragma once

// Registers the fonts the editor and its question sheet are drawn with:
// a Tahoma with Tahoma's metrics where the system has one outside
// fontconfig's path, and the substitutes for Verdana and Times New Roman.
// Safe to call more than once.
void registerApplicationFonts();
