#pragma once
// The OpenFX support library, processing: a multi-threaded processor over the host's
// multi-thread suite, and the image processor that splits a render window into row bands.
//
// `MultiThread::Processor::multiThread` runs `multiThreadFunction` on up to n host threads (all
// CPUs for 0) and returns when all are done; without the host's suite it runs once on the calling
// thread. `ImageProcessor::process` runs pre-process, the bands, post-process; each band calls
// `multiThreadProcessImages` with its part of the window. The virtual operations are in slot
// order. Exceptions thrown on a host thread are kept and rethrown on the calling thread.
#include "ofxsImageEffect.h"

namespace OFX {
namespace MultiThread {

class Processor {
public:
    Processor() = default;
    virtual ~Processor();                                                                    // 0
    virtual void multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) = 0;  // 1
    virtual void multiThread(unsigned int nCPUs = 0);                                        // 2

    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
};

// CPUs the host offers (1 without its multi-thread suite).
unsigned int getNumCPUs();

}  // namespace MultiThread

class ImageProcessor : public MultiThread::Processor {
public:
    explicit ImageProcessor(ImageEffect& effect) : effect_(effect) {}
    ~ImageProcessor() override;

    void multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) override;
    virtual void preProcess();                                       // 3
    virtual void processImagesOpenCL();                              // 4
    virtual void processImagesCuda();                                // 5
    virtual void processImagesMetal();                               // 6
    virtual void multiThreadProcessImages(OfxRectI procWindow) = 0;  // 7
    virtual void postProcess();                                      // 8
    virtual void process();                                          // 9

    void setDstImg(Image* image) { dstImg_ = image; }
    void setRenderWindow(OfxRectI window) { renderWindow_ = window; }

protected:
    ImageEffect& effect_;
    Image* dstImg_ = nullptr;
    OfxRectI renderWindow_{0, 0, 0, 0};
};

}  // namespace OFX
