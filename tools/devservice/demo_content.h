#pragma once

#include <QString>

class CloudBackups;
class ShareStore;

// The demo user's cloud backup: a small game folder of the launcher's first release
// (1.14.2), generated at start, scanned and packed by the launcher's own scanners and
// packer into the backup storage, so a newcomer can publish and restore without uploading
// first.
void addDemoBackup(CloudBackups& backups);

// The demo shares a newcomer sees: configuration shares with showcase pictures, add-on
// shares in the demo categories and macros, a few of each the demo user's own. Their
// pictures and archives are made at start into the backup storage, so they show and
// install.
void addDemoShares(ShareStore& store, const QString& avatarAddress);
