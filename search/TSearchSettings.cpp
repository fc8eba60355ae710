/*
 * Copies the viewer's search options and two display options into a plain struct in one go, so
 * code working from that struct keeps the same values until FromOptions is called again.
 */
#include "TSearchSettings.h"

#include "__TViewerOptions.h"

TSearchSettings TSearchSettings::FromOptions(const __TViewerOptions &options) {
  TSearchSettings s;
  s.Text = options.SearchText();
  s.Outline = options.SearchOutline();
  s.Notes = options.SearchNotes();
  s.FileName = options.SearchFileName();
  s.FileBody = options.SearchFileBody();
  s.LinkedFile = options.SearchLinkedFile();
  s.SubItemsOnly = options.SearchSubItemsOnly();
  s.CaseSensitive = options.SearchCaseSensitive();
  s.Wrap = options.SearchWrap();
  s.FoundList = options.SearchFoundList();
  s.Below = options.SearchBelow();
  s.ShowRemovedEntries = options.ShowRemovedEntries();
  s.ShowDefaultFile = options.ShowDefaultFile();
  return s;
}
