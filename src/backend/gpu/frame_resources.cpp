#include "frame_resources.h"

#include <algorithm>
#include <utility>

#include "render_session.h"

namespace qv::gpu {

std::uint64_t FrameResources::bytes() const {
    const std::uint64_t row = static_cast<std::uint64_t>(width) * sizeof(qv::dv::PixHalf);
    const auto rows = static_cast<std::uint64_t>(height);
    // Two textures and two host arrays of packed rows, one staging buffer of padded rows.
    return 4 * row * rows + readbackRowBytes(width) * rows;
}

FrameResourcePool::Lease::~Lease() {
    if (set_) {
        pool_->giveBack(std::move(set_), epoch_);
    }
}

FrameResourcePool::Lease FrameResourcePool::checkout(RenderSession& session, int width, int height,
                                                     WGPUTextureFormat format) {
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(mutex_);
        epoch = epoch_;
        // The most recently returned match: its memory is the likeliest to be warm.
        const auto match = std::find_if(idle_.rbegin(), idle_.rend(), [&](const auto& set) {
            return set->width == width && set->height == height && set->format == format;
        });
        if (match != idle_.rend()) {
            std::unique_ptr<FrameResources> set = std::move(*match);
            idle_.erase(std::next(match).base());
            return Lease(*this, std::move(set), epoch);
        }
    }
    // Made outside the lock: other frames check out and return meanwhile.
    auto set = std::make_unique<FrameResources>();
    set->input = session.createTexture(width, height, format);  // refuses non-positive sizes first
    set->output = session.createTexture(width, height, format);
    set->width = width;
    set->height = height;
    set->format = format;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    set->upload = std::make_unique_for_overwrite<qv::dv::PixHalf[]>(pixels);
    set->readback = std::make_unique_for_overwrite<qv::dv::PixHalf[]>(pixels);
    return Lease(*this, std::move(set), epoch);
}

void FrameResourcePool::giveBack(std::unique_ptr<FrameResources> set, std::uint64_t epoch) {
    // Whatever leaves the pool is released after the lock is let go: releasing GPU objects takes
    // the device's own lock and may take a while.
    std::vector<std::unique_ptr<FrameResources>> released;
    {
        std::lock_guard lock(mutex_);
        if (epoch != epoch_) {
            released.push_back(std::move(set));  // made on a device that has been lost or released
        } else {
            idle_.push_back(std::move(set));
            std::uint64_t idleBytes = 0;
            for (const auto& kept : idle_) {
                idleBytes += kept->bytes();
            }
            while (idle_.size() > limits_.maxIdleSets ||
                   (idle_.size() > 1 && idleBytes > limits_.maxIdleBytes)) {
                idleBytes -= idle_.front()->bytes();
                released.push_back(std::move(idle_.front()));
                idle_.erase(idle_.begin());
            }
        }
    }
}

void FrameResourcePool::clear() {
    std::vector<std::unique_ptr<FrameResources>> released;
    {
        std::lock_guard lock(mutex_);
        ++epoch_;
        released.swap(idle_);
    }
}

std::size_t FrameResourcePool::idleCount() {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

}  // namespace qv::gpu
