# Compiles SOURCE with the compiler CXX and the options FLAGS, and passes only
# when the compiler refuses it for the warning WARNING made an error: a
# refusal for any other reason (a missing file, a bad option) fails.
execute_process(COMMAND "${CXX}" ${FLAGS} -c "${SOURCE}" -o "${OUT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, its fault let through:\n${out}")
endif()
# g++ names it [-Werror=return-type], clang [-Werror,-Wreturn-type].
if(NOT out MATCHES "-Werror[=,](-W)?${WARNING}\\]")
  message(FATAL_ERROR "${SOURCE} was refused, but not for -W${WARNING} as an error:\n${out}")
endif()
