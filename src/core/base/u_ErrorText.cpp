/*
 * Sorts the exception in flight by rethrowing it, and punctuates messages for display.
 */
#include "base/u_ErrorText.h"

#include "base/u_Errors.h"

#include <exception>
#include <new>

QString CurrentErrorMessage()
{
    try {
        // The derived types are caught before std::exception, which would otherwise take them.
        throw;
    } catch (const EQuilteryError &error) {
        return error.Message();
    } catch (const std::bad_alloc &) {
        return QuilteryMessages::outOfMemory();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("An unexpected failure");
    }
}

QString ErrorDisplayText(const QString &message)
{
    // "Why?" (U+003F) gains a full stop; "Stop!" (U+0021) does not.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
