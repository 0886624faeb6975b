#pragma once

// Hands the pages of freed heap blocks back to the system. Once a large block has been freed,
// the C library keeps later ones of that size in its heap instead of mapping them apart, so the
// pictures a closed window drew into would otherwise stay counted to the program until reused.
void return_freed_memory();
