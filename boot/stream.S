// The packed kernel, byte for byte. The build names the file, after it has checked it.

        .section .stream, "a"
        .incbin STREAM_FILE
