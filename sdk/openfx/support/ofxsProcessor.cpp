/*
 * Spreads work over the host's threads and brings a failure back to the caller. multiThread puts a
 * Run on its own stack and passes it through the host to threadEntry, which calls
 * multiThreadFunction; for images that turns a thread index into a band of rows. The destination
 * image and render window have to be set before process is called, because all bands read them.
 */
#include "ofxsProcessor.h"

#include <exception>
#include <mutex>

namespace OFX {
namespace MultiThread {
namespace {

struct Run {
    Processor* processor;
    std::mutex mutex;
    std::exception_ptr failure;
};

// An exception must not unwind through the host's C callback, so it stops here. The first one is
// kept under the lock and later ones are dropped; the other threads still finish their share.
void threadEntry(unsigned int threadIndex, unsigned int threadMax, void* arg) {
    auto* run = static_cast<Run*>(arg);
    try {
        run->processor->multiThreadFunction(threadIndex, threadMax);
    } catch (...) {
        const std::lock_guard lock(run->mutex);
        if (!run->failure) {
            run->failure = std::current_exception();
        }
    }
}

}  // namespace

Processor::~Processor() = default;

void Processor::multiThread(unsigned int nCPUs) {
    const OfxMultiThreadSuiteV1* suite = Private::suites().multiThread;
    if (nCPUs == 0) {
        nCPUs = getNumCPUs();
    }
    if (suite == nullptr || nCPUs <= 1) {
        multiThreadFunction(0, 1);
        return;
    }
    Run run{this, {}, nullptr};
    // The suite call blocks until all threads are done, so run outlives its users and failure can
    // be read afterwards without the lock.
    throwSuiteStatusException(suite->multiThread(threadEntry, nCPUs, &run), "multiThread");
    if (run.failure) {
        std::rethrow_exception(run.failure);
    }
}

unsigned int getNumCPUs() {
    const OfxMultiThreadSuiteV1* suite = Private::suites().multiThread;
    unsigned int count = 1;
    if (suite == nullptr || suite->multiThreadNumCPUs(&count) != kOfxStatOK || count == 0) {
        return 1;
    }
    return count;
}

}  // namespace MultiThread

ImageProcessor::~ImageProcessor() = default;

void ImageProcessor::multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) {
    const int rows = renderWindow_.y2 - renderWindow_.y1;
    if (rows <= 0 || threadMax == 0) {
        return;
    }
    const int bands = static_cast<int>(threadMax);
    const int index = static_cast<int>(threadIndex);
    OfxRectI band = renderWindow_;
    // Multiplying before dividing makes neighbouring bands meet exactly: 10 rows in 4 bands start
    // at 0, 2, 5 and 7 and end at 10. With more bands than rows some come out empty and are
    // skipped.
    band.y1 = renderWindow_.y1 + rows * index / bands;
    band.y2 = renderWindow_.y1 + rows * (index + 1) / bands;
    if (band.y2 > band.y1) {
        multiThreadProcessImages(band);
    }
}

void ImageProcessor::preProcess() {}
void ImageProcessor::processImagesOpenCL() {}
void ImageProcessor::processImagesCuda() {}
void ImageProcessor::processImagesMetal() {}
void ImageProcessor::postProcess() {}

void ImageProcessor::process() {
    if (dstImg_ == nullptr) {
        return;
    }
    preProcess();
    // If a band throws, the exception leaves from here and postProcess does not run.
    multiThread();
    postProcess();
}

}  // namespace OFX
