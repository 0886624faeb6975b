#pragma once

#include <QString>

// Durable saves: what a rename-over-the-old-file save needs beyond QSaveFile, whose commit()
// ignores a failed sync. Each returns the system's reason on failure, empty text on success.

// Puts the written content of the open file `handle` (QFileDevice::handle()) on the disk.
QString sync_file_to_disk(int handle);

// Puts the names in `folder` on the disk, so a power cut after a rename keeps the new name.
QString sync_folder_to_disk(const QString& folder);
