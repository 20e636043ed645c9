/*
 * Keeps one process-wide sign-in hook in a function-local static; setLoginPrompt replaces it and
 * promptLogin forwards to it, logging and answering false while none is set.
 */
#include "ui/login_prompt.h"

#include "core/log/log.h"

namespace zorvu {

namespace {
LoginPrompt& prompt()
{
    static LoginPrompt hook;
    return hook;
}
} // namespace

void setLoginPrompt(LoginPrompt hook)
{
    prompt() = std::move(hook);
}

void promptLogin(QWidget* owner, std::function<void(bool)> done)
{
    if (!prompt()) {
        ddErr(QStringLiteral("全局错误"), QStringLiteral("no sign-in dialog to open"));
        if (done)
            done(false);
        return;
    }
    prompt()(owner, std::move(done));
}

} // namespace zorvu
