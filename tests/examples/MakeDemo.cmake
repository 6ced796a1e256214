# Makes the demo catalog afresh for a test run: DIR/demo.smc, its store named
# under the program directory DIR/home. Whatever an earlier run left there goes.
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${PYTHON} ${SCRIPT} --output ${DIR}/demo.smc --home ${DIR}/home
                        --default-dat ${DEFAULT_DAT}
                COMMAND_ERROR_IS_FATAL ANY)
