#pragma once

// A disk that fills up: writes pass through to the real file until a byte budget shared by
// every writer is spent, then fail as a full disk does. Installed into the archive codec
// through its sink seam.

#include "core/archive/tar_bz2.h"

#include <QIODevice>

#include <atomic>
#include <memory>

namespace zorvu::test {

class FailingWriter : public QIODevice {
public:
    FailingWriter(QIODevice* file, std::shared_ptr<std::atomic<qint64>> budget)
        : m_file(file), m_budget(std::move(budget))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 before = m_budget->fetch_sub(size);
        if (before < size) {
            // What fitted is written, then the disk is full.
            if (before > 0)
                m_file->write(data, before);
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return m_file->write(data, size);
    }

private:
    QIODevice* m_file;
    std::shared_ptr<std::atomic<qint64>> m_budget;
};

// Makes every archive and unpacked file written from now on fail once `bytes` in all have
// been written; restores the plain files when destroyed.
class FullDisk {
public:
    explicit FullDisk(qint64 bytes) : m_budget(std::make_shared<std::atomic<qint64>>(bytes))
    {
        archive::setSinkWrapper([budget = m_budget](QIODevice* file) -> std::unique_ptr<QIODevice> {
            return std::make_unique<FailingWriter>(file, budget);
        });
    }
    ~FullDisk() { archive::setSinkWrapper({}); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    std::shared_ptr<std::atomic<qint64>> m_budget;
};

} // namespace zorvu::test
