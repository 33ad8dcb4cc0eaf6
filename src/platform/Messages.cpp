#include "platform/Messages.h"

#include <cerrno>
#include <cstdio>

namespace {
MessageSink* currentSink = nullptr;
}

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
        return "磁盘已满";
    case EFBIG:
        return "文件超出了允许的大小";
    case EACCES:
    case EPERM:
        return "没有写入权限";
    case EROFS:
        return "文件系统只读";
    case EISDIR:
        return "这是一个文件夹，不是普通文件";
    case ENOTSUP:
        return "不是普通文件";
    case ENOENT:
    case ENOTDIR:
        return "文件夹不存在";
    case ENAMETOOLONG:
        return "文件名太长";
    case ELOOP:
        return "符号链接的层次太多";
    case EEXIST:
        return "文件已存在";
    case EIO:
        return "读写出错";
    case ENOMEM:
        return "内存不足";
    default:
        return "系统错误 " + std::to_string(error);
    }
}

std::string SaveFailedText(std::string_view path, int error) {
    std::string text(msg::kSaveFailed);
    text += '\n';
    text += path;
    text += "：";
    text += WriteFailureReason(error);
    return text;
}

std::string ReadFailureReason(int error) {
    switch (error) {
    case ENOENT:
        return "文件不存在";
    case EACCES:
    case EPERM:
        return "没有读取权限";
    case ENOTDIR:
        return "文件夹不存在";
    default:
        return WriteFailureReason(error);
    }
}
