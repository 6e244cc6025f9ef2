#pragma once
// The queued outcomes of a simulator's next requests: refuse (the connection is closed
// unanswered), hang (the answer waits ms, or until released or stopped), garbage (200 with
// bytes of no JSON), reply (the text with the status), and a script that queues them:
// {"reset": true, "next": [{"reply": .., "status": .., "text": .., "ms": ..}]}.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/LoopbackServer.h"

namespace simcommon {

struct Outcome {
    std::string reply = "reply";  // refuse, hang, garbage, reply
    int status = 200;
    std::string text;
    int ms = 0;
};

class OutcomeQueue {
public:
    void push(const Outcome& o)
    {
        std::lock_guard<std::mutex> lock(m_);
        next_.push_back(o);
    }
    std::optional<Outcome> pop()
    {
        std::lock_guard<std::mutex> lock(m_);
        if (next_.empty()) return std::nullopt;
        Outcome o = next_.front();
        next_.pop_front();
        return o;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_);
        next_.clear();
    }
    void setStopping(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = on;
        }
        released_.notify_all();
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            ++releases_;
        }
        released_.notify_all();
    }
    // Answers the request with the outcome; false when it refused it (nothing to record as sent).
    bool answer(const Outcome& out, const httplib::Request& req, httplib::Response& res)
    {
        if (out.reply == "refuse") {
            dropConnection(req);
            return false;
        }
        if (out.reply == "hang") {
            std::unique_lock<std::mutex> lock(m_);
            const std::uint64_t seen = releases_;
            released_.wait_for(lock, std::chrono::milliseconds(out.ms > 0 ? out.ms : 60000),
                               [&] { return stopping_ || releases_ != seen; });
        }
        if (out.reply == "garbage") {
            res.status = 200;
            res.set_content("\x01\x02<<not json", "application/json");
        } else {
            res.status = out.status;
            if (!out.text.empty()) res.set_content(out.text, "application/json; charset=utf-8");
        }
        return true;
    }
    // Reads the script; throws std::invalid_argument naming what is wrong. True when it asks for
    // a reset (the queue is cleared first).
    bool applyScript(const std::string& text)
    {
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception&) {
            throw std::invalid_argument("the script is not JSON");
        }
        if (!j.is_object()) throw std::invalid_argument("the script is not an object");
        std::deque<Outcome> outs;
        if (j.contains("next")) {
            if (!j["next"].is_array()) throw std::invalid_argument("next is not a list");
            for (const auto& n : j["next"]) {
                Outcome out;
                out.reply = n.value("reply", std::string("reply"));
                if (out.reply != "refuse" && out.reply != "hang" && out.reply != "garbage" && out.reply != "reply")
                    throw std::invalid_argument("unknown outcome: " + out.reply);
                out.status = n.value("status", 200);
                out.text = n.value("text", std::string());
                out.ms = n.value("ms", 0);
                outs.push_back(out);
            }
        }
        const bool reset = j.value("reset", false);
        std::lock_guard<std::mutex> lock(m_);
        if (reset) next_.clear();
        for (const Outcome& o : outs) next_.push_back(o);
        return reset;
    }

private:
    std::mutex m_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::uint64_t releases_ = 0;
    std::deque<Outcome> next_;
};

} // namespace simcommon
