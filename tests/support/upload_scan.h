/*
 * Scans a game folder the way a backup sees it, filling one UploadContent with the addons, fonts,
 * textures and WTF accounts found under root together with their sizes in bytes. Fonts are sized
 * file by file, addons, textures and accounts directory by directory, and each account's size is
 * stored on the account itself rather than in a group total.
 */
#pragma once

// The content a backup starts from: the game folder's four groups and their sizes in bytes.

#include "backup/upload_controller.h"
#include "core/files/files.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"
#include "core/settings/store.h"

namespace zorvu::test {

inline UploadContent scanForUpload(const QString& root)
{
    UploadContent c;
    c.addons = AddonsClass::scanAddonsFolder(root + "/Interface/AddOns", currentClientVersionType()).value;
    for (const AddonsRef& a : c.addons)
        c.addonsSize += getDirectorySize(a->path);
    c.fonts = FontsClass::scanFonts(root).value;
    for (const QFileInfo& f : c.fonts)
        c.fontsSize += getFileSize(f.filePath());
    c.textures = TextureClass::scanTextures(root).value;
    for (const QFileInfo& t : c.textures)
        c.texturesSize += getDirectorySize(t.filePath());
    c.wtf = WtfClass::scanWtf(root).value;
    for (WtfAccount& a : c.wtf.accounts)
        a.size = getDirectorySize(a.dir.filePath());
    return c;
}

} // namespace zorvu::test
