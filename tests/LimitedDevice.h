#pragma once

#include <QIODevice>

#include <algorithm>

// A device that takes the first `capacity` bytes written to it and then
// fails, as a full disk does: the write that crosses the limit comes back
// short, and every later one fails.
class LimitedDevice final : public QIODevice {
public:
    explicit LimitedDevice(qint64 capacity)
        : capacity_(capacity)
    {
        open(QIODevice::WriteOnly);
    }

    QByteArray taken;

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = capacity_ - taken.size();
        if (room <= 0)
            return -1;
        const qint64 accepted = std::min(size, room);
        taken.append(data, accepted);
        return accepted;
    }

private:
    qint64 capacity_;
};
