#pragma once

// Frees what Qt's style sheets remember of widgets that are gone. Qt 6.4 caches a rule entry for
// each part it styles through its owner (the line edit of a spin box or combo box, a combo box's
// popup frame, a scroll area's viewport) but never removes it when the part is deleted, and the
// cache lives as long as any widget with a style sheet does, as a clock panel does. Live widgets
// rebuild their entries when next styled.
void drop_style_sheet_caches();
