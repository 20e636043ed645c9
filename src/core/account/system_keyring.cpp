#include "core/account/token_store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <qt6keychain/keychain.h>

namespace zorvu {

namespace {

const QString kService = QStringLiteral("zorvu");
const QString kKey = QStringLiteral("token");

Keyring::Status statusOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return Keyring::Status::Ok;
    case QKeychain::EntryNotFound:
        return Keyring::Status::NotFound;
    default:
        return Keyring::Status::Unavailable;
    }
}

// Jobs are created, run and finished on a thread of their own: looking for the keyring
// may wait on the session bus, which the interface must never do. Answers travel back to
// the interface thread and are dropped once the keyring is gone.
class SystemKeyring final : public Keyring {
public:
    SystemKeyring() : m_alive(std::make_shared<std::atomic<bool>>(true))
    {
        m_thread->setObjectName(QStringLiteral("keyring"));
        m_worker->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }

    ~SystemKeyring() override
    {
        m_alive->store(false);
        m_thread->quit();
        // A keyring call stuck on the bus must not hold up the exit: leave that thread to
        // the end of the process.
        if (m_thread->wait(2000))
            delete m_thread;
    }

    void read(std::function<void(Status, const QString&)> done) override
    {
        run<QKeychain::ReadPasswordJob>([](QKeychain::ReadPasswordJob&) {},
                                        [done](Status status, QKeychain::ReadPasswordJob& job) {
            const QString secret = status == Status::Ok ? job.textData() : QString();
            return [done, status, secret] { done(status, secret); };
        });
    }

    void write(const QString& secret, std::function<void(Status)> done) override
    {
        run<QKeychain::WritePasswordJob>([secret](QKeychain::WritePasswordJob& job) { job.setTextData(secret); },
                                         [done](Status status, QKeychain::WritePasswordJob&) {
            return [done, status] { done(status); };
        });
    }

    void remove(std::function<void(Status)> done) override
    {
        run<QKeychain::DeletePasswordJob>([](QKeychain::DeletePasswordJob&) {},
                                          [done](Status status, QKeychain::DeletePasswordJob&) {
            // Nothing stored is as good as removed.
            const Status result = status == Status::NotFound ? Status::Ok : status;
            return [done, result] { done(result); };
        });
    }

private:
    template <typename Job, typename Setup, typename Finish>
    void run(Setup setup, Finish finish)
    {
        auto alive = m_alive;
        QMetaObject::invokeMethod(m_worker, [setup, finish, alive] {
            auto* job = new Job(kService);
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            job->setKey(kKey);
            setup(*job);
            QObject::connect(job, &QKeychain::Job::finished, [finish, alive, job](QKeychain::Job*) {
                auto answer = finish(statusOf(*job), *job);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [answer, alive] {
                        if (alive->load())
                            answer();
                    },
                    Qt::QueuedConnection);
            });
            job->start();
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<std::atomic<bool>> m_alive;
    QThread* m_thread = new QThread;
    QObject* m_worker = new QObject;
};

} // namespace

std::unique_ptr<Keyring> makeSystemKeyring()
{
    return std::make_unique<SystemKeyring>();
}

} // namespace zorvu
