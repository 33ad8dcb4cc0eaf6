#include "platform/Messages.h"

#include <cerrno>
#include <cstdio>

#include "platform/Translate.h"

namespace {
MessageSink* currentSink = nullptr;

// `text` with its "%1" replaced by `value`.
std::string ReplaceArg(std::string text, const std::string& value) {
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}
} // namespace

void ShowMessage(std::string_view text, std::string_view caption) {
    if (currentSink) {
        currentSink->ShowMessage(text, caption);
        return;
    }
    std::fprintf(stderr, "ravur: %.*s\n", static_cast<int>(text.size()), text.data());
}

MessageSink* SetMessageSink(MessageSink* sink) {
    MessageSink* previous = currentSink;
    currentSink = sink;
    return previous;
}

bool AskQuestion(std::string_view text, std::string_view caption) {
    return currentSink && currentSink->AskQuestion(text, caption);
}

std::string WriteFailureReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return TrText("Messages", "磁盘已满");
    case EFBIG:
        return TrText("Messages", "文件超出了允许的大小");
    case EACCES:
    case EPERM:
        return TrText("Messages", "没有写入权限");
    case EROFS:
        return TrText("Messages", "文件系统只读");
    case EISDIR:
        return TrText("Messages", "这是一个文件夹，不是普通文件");
    case ENOTSUP:
        return TrText("Messages", "不是普通文件");
    case ENOENT:
    case ENOTDIR:
        return TrText("Messages", "文件夹不存在");
    case ENAMETOOLONG:
        return TrText("Messages", "文件名太长");
    case ELOOP:
        return TrText("Messages", "符号链接的层次太多");
    case EEXIST:
        return TrText("Messages", "文件已存在");
    case EIO:
        return TrText("Messages", "读写出错");
    case ENOMEM:
        return TrText("Messages", "内存不足");
    default:
        return ReplaceArg(TrText("Messages", "系统错误 %1"), std::to_string(error));
    }
}

std::string SaveFailedText(std::string_view path, int error) {
    std::string text = TrText("Messages", msg::kSaveFailed.data());
    text += '\n';
    text += path;
    text += TrText("Messages", "：");
    text += WriteFailureReason(error);
    return text;
}

std::string ReadFailureReason(int error) {
    switch (error) {
    case ENOENT:
        return TrText("Messages", "文件不存在");
    case EACCES:
    case EPERM:
        return TrText("Messages", "没有读取权限");
    case ENOTDIR:
        return TrText("Messages", "文件夹不存在");
    default:
        return WriteFailureReason(error);
    }
}
