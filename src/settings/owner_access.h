#pragma once

#include <QString>

class QFileDevice;

// The settings file holds feed addresses, whose tokens are secrets, and the client id; on Unix
// only its owner may read it or list its folder. Windows keeps others out of the per-user
// application-data folder already, so there both leave the system's defaults alone.

// Creates `folder` (its parents as usual) for its owner only. A folder that exists keeps its
// permissions. False when the folder does not exist afterwards.
bool make_owner_folder(const QString& folder);

// Makes the open, newly written `file` readable and writable by its owner only. Empty text on
// success, else the reason.
QString restrict_to_owner(QFileDevice& file);
